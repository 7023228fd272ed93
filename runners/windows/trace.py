"""trace.py PROGRAM LOG TRACE: writes to TRACE the KERNEL32 calls that the
code of PROGRAM (an .EXE file, a Unix path below drive Z:) made, one a
line, from LOG, wine's relay log (WINEDEBUG=+pid,+loaddll,+relay) of a run.
A call counts when its process loaded PROGRAM (a path too long for the log
counts when the log's part of it is PROGRAM's) and the call returns into
that module's image: calls from inside kernel32, ntdll and the other system
libraries return elsewhere.  Every line of LOG that is no line of wine's
log (what the program itself wrote to standard error) goes to our standard
error.  Status 1 with a message when a call's name argument is cut short
in LOG (wine logs at most 300 characters of a text).

Behind " -> " a line has what a call gave that the check follows: the
handle of CreateFileA and FindFirstFileA ("-" for INVALID_HANDLE_VALUE),
GetFileAttributesA's attributes.  CreateFileA's inheritance is what wine
made of its security record, from its NtCreateFile line (channel +file)
inside that call: 1 when the handle may be inherited, 0 when not, "-" when
wine opened nothing."""

import re
import struct
import sys

# pid:tid:Call DLL.function(args) ret=address, and its return.
CALL = re.compile(r'^([0-9a-f]{4}):([0-9a-f]{4}):Call ([\w.-]+)\.(\w+)\((.*)\) ret=([0-9a-f]{8})$')
RET = re.compile(r'^([0-9a-f]{4}):([0-9a-f]{4}):Ret  ([\w.-]+)\.(\w+)\(\) retval=([0-9a-f]{8}) '
                 r'ret=([0-9a-f]{8})$')
# Wine's open of a file, with the object attributes (OBJ_INHERIT 2).
OPENED = re.compile(r'^([0-9a-f]{4}):([0-9a-f]{4}):trace:file:NtCreateFile .* objattr=([0-9a-f]{8}) ')
LOADED = re.compile(r'^([0-9a-f]{4}):[0-9a-f]{4}:trace:loaddll:\w+ Loaded L"(.*)"(\.\.\.)? at ([0-9A-Fa-f]{8})')
WINE = re.compile(r'^([0-9a-f]{4}:[0-9a-f]{4}:|wine: )')
# One argument: a hex word, then for a text its contents as wine escapes them.
ARG = re.compile(r'([0-9a-f]{8})(?: L?"((?:[^"\\]|\\.)*)"(\.\.\.)?)?(?:,|$)')
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}

# The functions traced with their names, and the argument of each name.
NAMED = ("DeleteFileA", "FindFirstFileA", "GetFileAttributesA", "SetFileAttributesA",
         "MoveFileA", "CreateDirectoryA", "RemoveDirectoryA")
# The functions traced with the handle that they take, and those with what
# they give: a handle ("-" for INVALID_HANDLE_VALUE) or a value.
TAKE_HANDLE = ("CloseHandle", "FindClose", "FindNextFileA")
GIVE_HANDLE = ("CreateFileA", "FindFirstFileA")
GIVE_VALUE = ("GetFileAttributesA",)


def unescape(s):
    return re.sub(r'\\(x[0-9a-fA-F]{2}|.)',
                  lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "x"
                  else ESCAPES.get(m.group(1), m.group(1)), s)


def image_size(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    return struct.unpack_from("<I", head, pe + 24 + 56)[0]


def line_of(dll, fn, args):
    """The trace line of one call, args as (word, text or None, cut)."""
    def name(i):
        word, text, cut = args[i]
        if cut:
            sys.exit("run windows: no trace: wine's log cuts short a name given to %s: %s..."
                     % (fn, text))
        return unescape(text) if text is not None else ""
    if dll.upper() != "KERNEL32":
        fn = dll + "." + fn
    elif fn == "CreateFileA":
        # The inheritance, between the two, comes with wine's open inside the call.
        return ("%s %s %s %s" % (fn, name(0), args[1][0].upper(), args[2][0].upper()),
                "%d %s %s" % (int(args[4][0], 16), args[5][0].upper(), args[6][0].upper()))
    elif fn in NAMED:
        return fn + " " + name(0)
    elif fn in TAKE_HANDLE:
        return fn + " " + args[0][0].upper()
    return fn


def given(fn, retval):
    """What the trace shows behind " -> " of a call that returned retval."""
    if fn in GIVE_HANDLE:
        return "-" if retval == "ffffffff" else retval.upper()
    return retval.upper()


def main(program, log, trace):
    name = ("Z:" + program.replace("/", "\\")).upper()
    size = image_size(program)
    ranges = {}     # pid -> (start, end) of the program's image
    out = []
    # pid:tid -> the program's call under way: (its index in out, its
    # function, its return address, wine's inheritance of its open).
    pending = {}
    with open(log, "rb") as f:
        for raw in f:
            text = raw.decode("latin-1").rstrip("\n")
            m = LOADED.match(text)
            loaded = m and unescape(m.group(2)).upper()
            if m and (loaded == name or m.group(3) and name.startswith(loaded)):
                start = int(m.group(4), 16)
                ranges[m.group(1)] = (start, start + size)
                continue
            m = CALL.match(text)
            if m:
                r = ranges.get(m.group(1))
                if r and r[0] <= int(m.group(6), 16) < r[1]:
                    args = [(a.group(1), a.group(2), a.group(3)) for a in ARG.finditer(m.group(5))]
                    if m.group(1, 2) in pending:
                        finish(out, pending.pop(m.group(1, 2)), None)
                    out.append(line_of(m.group(3), m.group(4), args))
                    pending[m.group(1, 2)] = [len(out) - 1, m.group(4), m.group(6), "-"]
                continue
            m = OPENED.match(text)
            if m and m.group(1, 2) in pending:
                call = pending[m.group(1, 2)]
                if call[1] == "CreateFileA" and call[3] == "-":
                    call[3] = "1" if int(m.group(3), 16) & 2 else "0"
                continue
            m = RET.match(text)
            if m:
                call = pending.get(m.group(1, 2))
                if call and call[1] == m.group(4) and call[2] == m.group(6):
                    del pending[m.group(1, 2)]
                    finish(out, call, m.group(5))
                continue
            if not WINE.match(text):
                sys.stderr.buffer.write(raw)
    # A call that never returned (ExitProcess, or a process that was ended
    # inside one) shows nothing that it gave.
    for call in pending.values():
        finish(out, call, None)
    with open(trace, "w", encoding="latin-1", newline="\n") as f:
        f.write("".join(line + "\n" for line in out))


def finish(out, call, retval):
    """The line of the call at out[call[0]] made whole: the inheritance
    put in, and what it gave (retval) behind " -> "."""
    i, fn, _, inherit = call
    if isinstance(out[i], tuple):
        out[i] = out[i][0] + " " + inherit + " " + out[i][1]
    if retval is not None and fn in GIVE_HANDLE + GIVE_VALUE:
        out[i] += " -> " + given(fn, retval)


if __name__ == "__main__":
    main(*sys.argv[1:])
