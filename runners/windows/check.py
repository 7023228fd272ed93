"""check.py: the Windows runner's checks around a run, where wine's answer
cannot be taken as Windows's.

  check.py tree TREE
      Before the run.  wine deletes a file when its server closes it and
      drops the failure, so a delete that Linux refuses would reach the
      program as done.  Refuses (status 1, one line on standard output) a
      tree that holds what Linux refuses to delete from: a folder that
      cannot be written (a read-only mount, no permission), an immutable or
      append-only file or folder (chattr +i, +a).  Also a FIFO, a socket or
      a device, which no Windows disk holds and which wine would wait on.
  check.py deletes START PREFIX LOG
      After the run.  Each delete that LOG (wine's relay log of the run in
      the current directory) shows wine answering as done must have left
      no file under the name that was there before the run: a file is
      still the one the program deleted when its status has not changed
      since START (a file of the run's own, made just before wine
      started; Linux stamps every change, and a file that another writer
      made anew, renamed there or wrote meanwhile, with the time of that
      change).  Status 1 and one line for the first that is left, or for a
      name that cannot be followed to a Linux file.  PREFIX is the wine
      prefix, whose dosdevices give the drives.
  check.py ended PROGRAM LOG
      For a program that wine started itself: how the process that loaded
      PROGRAM (its Windows path) ended, from LOG: "exit N" for its call of
      ExitProcess, "fault TEXT" for wine's report of a fault, nothing else.
"""

import ctypes
import fcntl
import os
import re
import struct
import sys

from trace import unescape

# The attributes that make Linux refuse an unlink, as statx(2) gives them
# (without opening the file) and FS_IOC_GETFLAGS where statx is missing.
FLAGS = ((0x10, "immutable (chattr +i)"), (0x20, "append-only (chattr +a)"))
FS_IOC_GETFLAGS = (2 << 30) | (struct.calcsize("l") << 16) | (ord("f") << 8) | 1
AT_FDCWD, AT_SYMLINK_NOFOLLOW, AT_STATX_DONT_SYNC = -100, 0x100, 0x4000
try:
    _libc = ctypes.CDLL(None, use_errno=True)
    _statx = _libc.statx
    _statx.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_uint,
                       ctypes.c_char_p]
except (OSError, AttributeError):
    _statx = None
_buf = ctypes.create_string_buffer(256)


def attributes(path):
    """The unlink-refusing attributes of path (a regular file or folder),
    0 where they cannot be known (the check after the run still holds)."""
    if _statx and _statx(AT_FDCWD, os.fsencode(path), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                         0, _buf) == 0:
        given, known = struct.unpack_from("<Q", _buf, 8)[0], struct.unpack_from("<Q", _buf, 56)[0]
        if known & 0x30 == 0x30:
            return given & 0x30
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_NOCTTY)
    except OSError:
        return 0
    try:
        return struct.unpack("i", fcntl.ioctl(fd, FS_IOC_GETFLAGS, b"\0" * 8)[:4])[0]
    except OSError:
        return 0
    finally:
        os.close(fd)


# pid:tid:Call KERNEL32.DeleteFileA(ptr "name") ret=address, and its return.
DELETE = re.compile(r'^([0-9a-f]{4}:[0-9a-f]{4}):Call KERNEL32\.DeleteFileA'
                    r'\([0-9a-f]{8} "((?:[^"\\]|\\.)*)"(\.\.\.)?\) ret=([0-9a-f]{8})$')
RETURN = re.compile(r'^([0-9a-f]{4}:[0-9a-f]{4}):Ret  KERNEL32\.DeleteFileA\(\) '
                    r'retval=([0-9a-f]{8}) ret=([0-9a-f]{8})$')
LOADED = re.compile(r'^([0-9a-f]{4}):[0-9a-f]{4}:trace:loaddll:\w+ Loaded L"(.*)"(\.\.\.)? at ')
EXIT = re.compile(r'^([0-9a-f]{4}):[0-9a-f]{4}:Call KERNEL32\.ExitProcess\(([0-9a-f]{8})\)')
FAULT = re.compile(r'^wine: (Unhandled .*?)(, starting debugger\.\.\.)?$')


def shown(name):
    """A name for one line: what is no printable ASCII as \\xNN."""
    return "".join(c if " " <= c <= "~" else "\\x%02x" % ord(c) for c in name)


def lines(log):
    with open(log, "rb") as f:
        for raw in f:
            yield raw.decode("latin-1").rstrip("\n")


def tree(top):
    def refuse(path, why):
        print("%s %s, and wine would answer a delete there as done" % (shown(path), why))
        sys.exit(1)

    def check(path, name, is_dir):
        if is_dir and not os.access(path, os.W_OK):
            refuse(name, "cannot be written (a read-only mount, or no permission)")
        f = attributes(path)
        for bit, what in FLAGS:
            if f & bit:
                refuse(name, "is " + what)

    # The kinds from the folders' entries: no file is opened or stat'ed but
    # by statx, which reads no file's data.
    check(top, "the current folder", True)
    folders = [top]
    while folders:
        folder = folders.pop()
        try:
            entries = list(os.scandir(folder))
        except OSError as e:
            refuse(os.path.relpath(folder, top), "cannot be read (%s)" % e.strerror)
        for e in entries:
            name = os.path.relpath(e.path, top)
            if e.is_symlink():
                continue
            if e.is_dir(follow_symlinks=False):
                check(e.path, name, True)
                folders.append(e.path)
            elif e.is_file(follow_symlinks=False):
                check(e.path, name, False)
            else:
                print("%s is no regular file or folder, which a Windows disk holds" % shown(name))
                sys.exit(1)


def linux_path(name, prefix):
    """The Linux path that wine gives the Windows name in the current
    directory (drive Z:), as far as it exists: each component found in any
    case, "." and ".." taken by name, a component's trailing dots and blanks
    dropped, as Windows does.  None for a name that leads to no drive."""
    name = name.replace("/", "\\")
    if name.startswith("\\\\?\\"):
        name = name[4:]
    if name.startswith("\\\\"):
        return None                 # a share: no drive of ours
    here = os.getcwd()
    if name[1:2] == ":":
        drive = os.path.realpath(os.path.join(prefix, "dosdevices", name[0].lower() + ":"))
        if not os.path.isdir(drive):
            return None
        rest = name[2:]
        # A drive without a folder is at its current one: this one's for Z:.
        start = here if not rest.startswith("\\") and name[0].upper() == "Z" else drive
        top = drive
    else:
        rest, top = name, "/"
        start = "/" if name.startswith("\\") else here
    parts = [p for p in os.path.relpath(start, top).split(os.sep) if p not in ("", ".")]
    for part in rest.split("\\"):
        if part == "..":
            if parts:
                parts.pop()
        elif part.rstrip(". "):
            parts.append(part.rstrip(". "))
    path = top
    for part in parts:
        path = os.path.join(path, found(path, part))
    return path


_folders = {}


def found(folder, part):
    """The entry of folder that is part in any case (the name as it is when
    there is none): the same name first, as wine looks it up."""
    if os.path.lexists(os.path.join(folder, part)):
        return part
    if folder not in _folders:
        try:
            _folders[folder] = {e.upper(): e for e in sorted(os.listdir(folder), reverse=True)}
        except OSError:
            _folders[folder] = {}
    return _folders[folder].get(part.upper(), part)


def windows_text(s):
    """A name as the program passed it to an A call (the bytes of wine's
    log, one character each) as Linux spells it: the ANSI code page is
    Windows-1252, whose five unused bytes wine takes as themselves."""
    return "".join(c if c < "\x80" else (bytes([ord(c)]).decode("cp1252", "ignore") or c)
                   for c in s)


def deletes(start, prefix, log):
    since = os.stat(start).st_ctime_ns
    pending = {}
    for text in lines(log):
        m = DELETE.match(text)
        if m:
            if m.group(3):
                print("wine's log cuts short the name of a delete, which cannot be checked: "
                      + shown(unescape(m.group(2))) + "...")
                sys.exit(1)
            pending[m.group(1)] = (windows_text(unescape(m.group(2))), m.group(4))
            continue
        m = RETURN.match(text)
        if m and m.group(1) in pending:
            name, ret = pending.pop(m.group(1))
            if ret != m.group(3) or int(m.group(2), 16) == 0:
                continue            # a delete that the program was told had failed
            path = linux_path(name, prefix)
            if path is None:
                print("wine answered the delete of %s as done, and it leads to no Linux file "
                      "that could show it" % shown(name))
                sys.exit(1)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            except OSError as e:
                print("cannot see whether %s is gone: %s" % (shown(path), e.strerror))
                sys.exit(1)
            if st.st_ctime_ns < since:
                print("wine answered the delete of %s as done, and the file is still there "
                      "(%s)" % (shown(name), shown(path)))
                sys.exit(1)


def ended(program, log):
    program = program.upper()
    ours = set()
    for text in lines(log):
        m = LOADED.match(text)
        if m:
            loaded = unescape(m.group(2)).upper()
            if loaded == program or m.group(3) and program.startswith(loaded):
                ours.add(m.group(1))
            continue
        m = EXIT.match(text)
        if m and m.group(1) in ours:
            print("exit", int(m.group(2), 16))
            return
        m = FAULT.match(text)
        if m:
            print("fault", m.group(1))
            return


if __name__ == "__main__":
    {"tree": tree, "deletes": deletes, "ended": ended}[sys.argv[1]](*sys.argv[2:])
