"""Windows as the end-to-end tests know it (tests/e2e/: harness.py and the
call check, calls.py): the KERNEL32 calls that UNFLAGN.EXE may make and the
part that each plays in the trace, how the program cuts its command line,
and how the Windows runner names files, hands over variables and holds a
file open."""

import re

# The calls that the program may make (the README names each one beyond
# the system's plain file, console and exit calls), and the trace's word
# for each part that an operation plays.
CALLS = dict(
    allowed={"GetFileAttributesA", "CreateFileA", "ReadFile", "CloseHandle", "GetFileTime",
             "FileTimeToLocalFileTime", "FileTimeToDosDateTime", "FindFirstFileA",
             "FindNextFileA", "FindClose", "DeleteFileA", "GetLastError", "GetStdHandle",
             "WriteFile", "GetCommandLineA", "GetModuleFileNameA", "ExitProcess",
             "GetTimeZoneInformation", "GetFileType", "GetEnvironmentVariableA"},
    open="CreateFileA", read="ReadFile",
    close="CloseHandle", write="WriteFile", find="FindFirstFileA", delete="DeleteFileA",
    exit="ExitProcess", device="GetFileType", before_open=("GetFileAttributesA",),
    after_open=None, before_find=(), after_find=(), find_close="FindClose",
    find_next="FindNextFileA", critical=None, critical_what=None, file_time="GetFileTime",
    gives=("CreateFileA", "FindFirstFileA", "GetFileAttributesA"),
    takes=("CloseHandle", "FindClose", "FindNextFileA"),
    start_child=None)

# The flags of CreateFileA that change what an open does to the file.
FLAGS = {0x04000000: "FILE_FLAG_DELETE_ON_CLOSE deletes the file at its close",
         0x02000000: "FILE_FLAG_BACKUP_SEMANTICS", 0x80000000: "FILE_FLAG_WRITE_THROUGH",
         0x40000000: "FILE_FLAG_OVERLAPPED", 0x00200000: "FILE_FLAG_OPEN_REPARSE_POINT"}


def attributes(calls, i, got):
    """What the open at calls[i] must give as its flags and attributes:
    GetFileAttributesA's result right before, or 0 when it failed (None
    when no such call comes right before), and why, with the flags in got
    that it does not have named."""
    before = calls[i - 1] if i > 0 else None
    attr = before.result if before and before.is_("GetFileAttributesA") and \
        before.name == calls[i].name else None
    want = None if attr is None else "00000000" if attr == "FFFFFFFF" else attr
    extra = int(got, 16) & ~int(want or "0", 16) if re.fullmatch("[0-9A-F]{8}", got) else 0
    named = [text for bit, text in FLAGS.items() if extra & bit]
    why = ", GetFileAttributesA's result" if want not in (None, "00000000") else ""
    return want, why + "".join(" (%s)" % text for text in named)


# What an open must be given, field by field: the field's name, its place
# among the words behind the name, and its value (attributes gives it).
OPEN_FIELDS = [("access", 0, "80000000"), ("share mode", 1, "00000003"),
               ("inheritable", 2, "1"), ("disposition", 3, "3"),
               ("flags and attributes", 4, attributes), ("template", 5, "00000000")]

# The words behind a call's name in its trace line, after the name it takes.
TAIL = {"CreateFileA": 6}

# How the program cuts its command line (platform/args.h): blanks, and
# quotes that join text.
ARGUMENTS = dict(blanks=" \t", quotes="join")


def drives(here, env):
    """The drives that the runner maps, each as (its root, its current
    folder): Z: is the Linux root."""
    return {"Z": ("/", here)}


def holder(path, run, build):
    """The command that holds the file open that path names, for writing:
    HOLDOPEN.EXE under wine, which makes the marker file HELD meanwhile."""
    return [str(run), "windows", path, "HELD"], {"UNFLAG_PROGRAM": "HOLDOPEN.EXE"}


def behind_name(line):
    """A command line without the program's name."""
    s = line.lstrip(" \t")
    if s.startswith('"'):
        end = s.find('"', 1)
        return "" if end < 0 else s[end + 1:]
    m = re.search(r"[ \t]", s)
    return s[m.start():] if m else ""
