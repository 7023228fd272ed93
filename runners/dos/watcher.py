"""The DOS runner's side of its watcher, TRUEDOS.COM (runners/dos/run and
runners/dos/README).  Run in the tree, the folder that DOSBox mounts as C:;
SCRATCH is the runner's scratch folder, SCRATCH/E its drive E:.

  watcher.py prepare SCRATCH PROGRAM BATCH [ARG...]
      Before DOSBox starts: the tree's attributes and the marks of
      $UNFLAG_DOS_CRITICAL to E:\\TABLE.DAT, and the program's path,
      command tail and environment to E:\\EXEC.DAT.
      PROGRAM is the program's path below the build (D:), BATCH a batch
      file's Unix path or empty; the environment is DOSBox's own with $TZ
      and $UNFLAG_DOS_SET set in it.  For a batch file the program is
      DOSBox's COMMAND.COM, which runs the batch file (copied to E:\\JOB)
      with the ARGs, and the status is the ERRORLEVEL that it leaves.
      COMMAND.COM takes its lines from E:\\JOB\\IN.TXT, as if typed: a
      CALL of the batch file and EXIT.  DOSBox's COMMAND.COM /C ends with
      the first batch file that the batch file CALLs, where DOS goes on
      with the line after the CALL; as it runs typed lines, it goes on.
  watcher.py witness SCRATCH PID
      While DOSBox (process PID) runs: notes each file that the watcher
      asks for as it is at that moment, and answers in E:\\ACK.TXT.
  watcher.py finish SCRATCH BATCH [ARG...]
      After the run: the watcher's log checked whole, the trace written to
      $UNFLAG_TRACE, the attributes and times that the program set applied
      to the files that are still those it saw, its standard output to
      ours; ends with the program's status.

Whatever cannot be done ends with status 125 and one line on standard
error that says why."""

import os
import re
import signal
import stat
import sys
import time

# A record of E:\TABLE.DAT: the name, NUL behind it, the attributes
# (NONE: those that DOSBox shows) and the marks (CRITICAL, f_critical in
# truedos.S: its deletion meets a critical error).
NAME_MAX = 80
NONE, CRITICAL = 0xFFFF, 0x0008
# Half of the watcher's table (its 32768 places in truedos.S), so that the
# program's own entries find room beside the tree's.
TREE_MAX = 16384
# What DOSBox's EXEC passes of an environment block, and of a tail.
ENV_MAX = 32686
TAIL_MAX = 126
# DOSBox's own environment, as its shell starts.
DOSBOX_ENV = [(b"PATH", b"Z:\\"), (b"COMSPEC", b"Z:\\COMMAND.COM")]
# A name part that DOSBox shows as it is, but in capitals: 8.3, of the
# characters that DOS takes in a name.
CHAR = rb"[A-Z0-9!#$%&'()\-@^_`{}~]"
PLAIN = re.compile(rb"%s{1,8}(\.%s{1,3})?\Z" % (CHAR, CHAR))
# The line typed to COMMAND.COM after the one that runs a batch file.
EXIT = b"EXIT\r"
# A batch file's argument that COMMAND.COM passes on as one word, as given.
WORD = re.compile(rb"[!#$&'()*+\-./0-9:?@A-Z\[\\\]^_`a-z{}~]+\Z")
# DOS's attributes.
READ_ONLY, HIDDEN, SYSTEM, FOLDER, ARCHIVE = 0x01, 0x02, 0x04, 0x10, 0x20


def fail(text):
    sys.stderr.write("run dos: %s\n" % text)
    sys.exit(125)


def shown(name):
    """A name of the tree for a message: one line, whatever it holds."""
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    return "".join(c if c.isprintable() else "\\x%02x" % (ord(c) & 0xFF) for c in name)


def plain(part):
    return PLAIN.match(part) is not None


# ---- before the run ----

def dos_attributes(path, st):
    """The attributes that DOS would show for the tree's entry at path,
    and those that DOSBox shows on its mounted folder."""
    folder = stat.S_ISDIR(st.st_mode)
    shows = FOLDER | ARCHIVE if folder else ARCHIVE
    try:
        text = os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False)
    except OSError:             # none, or no extended attributes here
        attr = shows
    else:
        m = re.match(rb'0x([0-9a-fA-F]{1,8})(\0|\Z)', text)
        if not m:
            fail("%s has a user.DOSATTRIB that is not wine's: %s" % (shown(path), shown(text)))
        attr = int(m.group(1), 16) & (HIDDEN | SYSTEM | ARCHIVE)
        attr |= FOLDER if folder else 0
    if not folder and not st.st_mode & stat.S_IWUSR:
        attr |= READ_ONLY
    return attr, shows


def marks():
    """The names of $UNFLAG_DOS_CRITICAL as DOS gives them (C:\\...,
    in capitals): DOS names below the root of C:, separated by spaces."""
    out = []
    for word in os.environb.get(b"UNFLAG_DOS_CRITICAL", b"").split(b" "):
        if not word:
            continue
        parts = word.upper().split(b"\\")
        name = b"C:\\" + b"\\".join(parts)
        if not all(plain(p) for p in parts) or len(name) >= NAME_MAX:
            fail("UNFLAG_DOS_CRITICAL names %s, which is no DOS name below C:\\ (8.3 parts,"
                 " %d characters in all)" % (shown(word), NAME_MAX - 1))
        out.append(name)
    return out


def tree_table():
    """The records of E:\\TABLE.DAT: each entry of the tree whose DOS
    attributes differ from those that DOSBox shows, by the name that DOS
    gives it (the tree's, in capitals), and each name that is marked.
    Refuses an entry that is no regular file or folder, and an entry with
    attributes whose path DOSBox would show under a name that no table can
    tell: a part that is not 8.3 (DOSBox makes up a ~1 name for it) or one
    beside a name that differs from it only in case (DOSBox shows one of
    the two)."""
    records = {}

    def walk(folder, parts):
        # What another process deletes meanwhile is passed over.
        try:
            names = sorted(os.listdir(folder))
        except FileNotFoundError:
            return
        except OSError as e:
            fail("cannot read the folder %s: %s" % (shown(folder), e.strerror))
        uppers = {}
        for name in names:
            uppers[name.upper()] = uppers.get(name.upper(), 0) + 1
        for name in names:
            path = os.path.join(folder, name)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            if not (stat.S_ISREG(st.st_mode) or stat.S_ISDIR(st.st_mode)):
                fail("%s is not a regular file or folder" % shown(path))
            here = parts + [(name, uppers[name.upper()] > 1)]
            attr, shows = dos_attributes(path, st)
            if attr != shows:
                for part, twin in here:
                    if not plain(part.upper()) or twin:
                        fail("%s has DOS attributes (%02Xh), but DOSBox shows a part of"
                             " its path under a name of its own (not 8.3, or beside a"
                             " name that differs from it only in case): the watcher"
                             " cannot give them to it" % (shown(path), attr))
                dos = b"C:\\" + b"\\".join(p.upper() for p, _ in here)
                if len(dos) >= NAME_MAX:
                    fail("%s has DOS attributes but a path longer than DOS names (%d"
                         " characters)" % (shown(path), NAME_MAX - 1))
                records[dos] = attr
            if stat.S_ISDIR(st.st_mode):
                walk(path, here)

    walk(b".", [])
    if len(records) > TREE_MAX:
        fail("the tree holds %d files and folders with DOS attributes, more than the"
             " watcher keeps (%d)" % (len(records), TREE_MAX))
    marked = marks()
    return b"".join(name.ljust(NAME_MAX, b"\0") + records.get(name, NONE).to_bytes(2, "little") +
                    (CRITICAL if name in marked else 0).to_bytes(2, "little")
                    for name in sorted(set(records) | set(marked)))


def environment(batch):
    """The program's environment block: DOSBox's, with $TZ and each
    NAME=value of $UNFLAG_DOS_SET set as DOS's SET sets them."""
    env = list(DOSBOX_ENV)

    def put(name, value, what):
        if b"\r" in value or b"\n" in value:
            fail("%s holds a line break, which DOS's environment cannot hold" % what)
        name = name.upper()
        env[:] = [(n, v) for n, v in env if n != name]
        if value:
            env.append((name, value))

    if b"TZ" in os.environb:
        put(b"TZ", os.environb[b"TZ"], "TZ")
    for word in os.environb.get(b"UNFLAG_DOS_SET", b"").split(b" "):
        if word:
            name, eq, value = word.partition(b"=")
            if not name or not eq:
                fail("UNFLAG_DOS_SET holds %s, which is no NAME=value" % shown(word))
            put(name, value, "UNFLAG_DOS_SET")
    if batch:
        path = dict(env).get(b"PATH", b"")
        put(b"PATH", b"D:\\;" + path, "PATH")
    block = b"".join(n + b"=" + v + b"\0" for n, v in env) + b"\0"
    if len(block) > ENV_MAX:
        fail("the environment takes %d bytes, more than DOSBox passes to a program (%d)"
             % (len(block), ENV_MAX))
    return block


def batch_line(batch, args):
    """The line typed to COMMAND.COM that runs the batch file, as E:\\JOB
    holds it, with its arguments."""
    name = os.path.basename(os.fsencode(batch)).upper()
    return b" ".join([b"CALL E:\\JOB\\" + name] + args)


def batch_tail(scratch, batch, args):
    """The tail of COMMAND.COM, which runs the batch file, copied to
    E:\\JOB, with its arguments, plain words, from the lines of
    E:\\JOB\\IN.TXT (its standard input): none."""
    name = os.path.basename(os.fsencode(batch)).upper()
    if not plain(name) or not name.endswith(b".BAT"):
        fail("UNFLAG_BATCH names %s, which is no 8.3 name of a batch file (.BAT)"
             % shown(batch))
    for a in args:
        if not WORD.match(a):
            fail("a batch file takes plain words as its arguments, not %s" % shown(a))
    line = batch_line(batch, args)
    if len(line) > TAIL_MAX:
        fail("the batch file's name and arguments take %d characters, more than DOS's"
             " command line holds (%d)" % (len(line), TAIL_MAX))
    try:
        with open(batch, "rb") as f:
            text = f.read()
        os.mkdir(os.path.join(scratch, b"E", b"JOB"))
        with open(os.path.join(scratch, b"E", b"JOB", name), "wb") as f:
            f.write(text)
        # A batch file that reads a key takes it from these lines, where
        # DOS would wait for one: COMMAND.COM then reads further than its
        # first EXIT (finish).
        with open(os.path.join(scratch, b"E", b"JOB", b"IN.TXT"), "wb") as f:
            f.write(line + b"\r" + EXIT * 64)
    except OSError as e:
        fail("cannot copy %s to the scratch folder: %s" % (shown(batch), e.strerror))
    return b""


def tail_of(args):
    """The command tail that DOS's command line gives for args."""
    for a in args:
        if b"\r" in a or b"\n" in a:
            fail("an argument holds a line break, which would end DOS's command line: %s"
                 % shown(a))
    tail = b" " + b" ".join(args) if args else b""
    if len(tail) > TAIL_MAX:
        fail("the arguments take %d characters, more than DOS's command line holds (%d)"
             % (len(tail), TAIL_MAX))
    return tail


def write(scratch, name, data):
    try:
        with open(os.path.join(scratch, b"E", name), "wb") as f:
            f.write(data)
    except OSError as e:
        fail("cannot write E:\\%s in %s: %s" % (name.decode(), shown(scratch), e.strerror))


def prepare(scratch, program, batch, *args):
    write(scratch, b"TABLE.DAT", tree_table())
    if batch:
        program, tail = b"Z:\\COMMAND.COM", batch_tail(scratch, batch, list(args))
    else:
        parts = program.upper().split(b"/")
        if not all(plain(p) for p in parts):
            fail("UNFLAG_PROGRAM names %s, which DOS cannot name (8.3 names)" % shown(program))
        program = b"D:\\" + b"\\".join(parts)
        if len(program) >= NAME_MAX - 1:
            fail("the program's path %s is longer than DOS starts (%d characters)"
                 % (shown(program), NAME_MAX - 2))
        tail = tail_of(list(args))
    head = (program.ljust(NAME_MAX - 1, b"\0") + (b"\1" if batch else b"\0") +
            (bytes([len(tail)]) + tail + b"\r").ljust(128, b"\0"))
    write(scratch, b"EXEC.DAT", head + environment(batch))
    write(scratch, b"ACK.TXT", b"0000")


# ---- while it runs ----

def host_path(name):
    """The tree's path of the file that DOS names name (C:\\...), or None
    when no one entry of the tree is shown by that name."""
    if not name.startswith(b"C:\\"):
        return None
    path = b"."
    for part in name[3:].split(b"\\"):
        try:
            hits = [n for n in os.listdir(path) if n.upper() == part and plain(n.upper())]
        except OSError:
            return None
        if len(hits) != 1:
            return None
        path = os.path.join(path, hits[0])
    return path


def identity(path):
    """What tells the file at path from another: its inode, and for a file
    its size and time; None when it is no file or folder."""
    try:
        st = os.lstat(path)
    except OSError:
        return None
    if stat.S_ISDIR(st.st_mode):
        return "%d %d" % (st.st_dev, st.st_ino)
    if stat.S_ISREG(st.st_mode):
        return "%d %d %d %d" % (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns)
    return None


def held_open(pid, path):
    """Whether DOSBox has the file at path open."""
    try:
        st = os.lstat(path)
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for fd in fds:
        try:
            s = os.stat("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if (s.st_dev, s.st_ino) == (st.st_dev, st.st_ino):
            return True
    return False


def note(pid, kind, name):
    """The note for a request: "ok" and the file's identity, or why not."""
    path = host_path(name)
    if path is None:
        return "no one file of the tree is shown by that name"
    if kind == b"H" and not held_open(pid, path):
        return "the file of that name is no longer the one the program has open"
    got = identity(path)
    return "ok " + got if got else "no file or folder by that name"


def witness(scratch, pid):
    pid = int(pid)
    log = os.path.join(scratch, b"E", b"WATCH.TXT")
    notes = os.open(os.path.join(scratch, b"NOTES"), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    ack = os.open(os.path.join(scratch, b"E", b"ACK.TXT"), os.O_WRONLY)
    f = None
    rest = b""
    while True:
        if f is None:
            try:
                f = open(log, "rb")
            except OSError:
                f = None
        data = f.read() if f else b""
        if not data:
            try:
                os.kill(pid, 0)
            except OSError:
                return
            time.sleep(0.002)
            continue
        rest += data
        *lines, rest = rest.split(b"\n")
        for line in lines:
            if line.startswith(b"S "):
                seq, kind, name = line[2:].split(b" ", 2)
                os.write(notes, b"%s %s\n" % (seq, note(pid, kind, name).encode()))
                os.pwrite(ack, seq, 0)
            elif line.startswith(b"E "):
                return


# ---- after the run ----

def read_log(scratch, batch):
    """The watcher's log, checked whole: its lines before the last, and
    the last line's fields."""
    path = os.path.join(scratch, b"E", b"WATCH.TXT")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        fail("TRUEDOS.COM did not start, or could not make its log in the scratch folder"
             " (no room in TMPDIR?)")
    lines = data.split(b"\n")
    for line in lines:
        if line.startswith(b"X "):
            fail("TRUEDOS.COM: " + line[2:].decode("latin-1"))
    end = lines[-2].split(b" ") if len(lines) >= 2 and lines[-1] == b"" else []
    try:
        status, logged, given = (int(w, 16) for w in end[1:]) if end[:1] == [b"E"] else ()
    except ValueError:
        status = None
    if status is None:
        fail("the watcher's log has no last line: DOSBox ended before the program did, or"
             " the log is cut short (no room in TMPDIR?)")
    if logged != len(data) - len(lines[-2]) - 1:
        fail("the watcher's log is cut short (no room in TMPDIR?): %d of %d bytes"
             % (len(data) - len(lines[-2]) - 1, logged))
    try:
        out = os.path.getsize(os.path.join(scratch, b"E", b"OUT.TXT"))
    except OSError:
        out = -1
    # A batch file's commands write to standard output too, where the
    # watcher does not count.
    if out != given and not (batch and out >= given):
        fail("the program's standard output is cut short in the scratch folder (no room in"
             " TMPDIR?): %d of %d bytes" % (max(out, 0), given))
    return lines[:-2], status & 0xFF


def write_trace(lines):
    path = os.environb.get(b"UNFLAG_TRACE")
    if not path:
        return
    try:
        with open(path, "wb") as f:
            f.write(b"".join(line + b"\n" for line in lines if line.startswith(b"21 ")))
    except OSError as e:
        fail("cannot write the trace to %s: %s" % (shown(path), e.strerror))


def local_mtime(time_word, date_word):
    """The epoch of a DOS time and date in this process's zone, as DOSBox
    reads stamps; a field out of a clock's range (month 0, hour 31) is
    taken as the nearest one in it."""
    year = 1980 + (date_word >> 9)
    month = min(max((date_word >> 5) & 15, 1), 12)
    day = max(date_word & 31, 1)
    hour, minute, second = min(time_word >> 11, 23), min((time_word >> 5) & 63, 59), \
        min((time_word & 31) * 2, 59)
    return int(time.mktime((year, month, day, hour, minute, second, 0, 0, -1)))


def set_file(path, attr, when):
    """The program's attributes (read-only as the owner's write permission,
    hidden, system and archive as user.DOSATTRIB, set when the file has
    one or hidden or system is set) and time (as the mtime) on path."""
    st = os.lstat(path)
    if when is not None:
        os.utime(path, ns=(st.st_atime_ns, local_mtime(*when) * 10**9), follow_symlinks=False)
    if attr is not None:
        if stat.S_ISREG(st.st_mode):
            mode = st.st_mode & ~0o222 if attr & READ_ONLY else st.st_mode | stat.S_IWUSR
            os.chmod(path, stat.S_IMODE(mode))
        try:
            os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False)
            has = True
        except OSError:
            has = False
        if has or attr & (HIDDEN | SYSTEM):
            os.setxattr(path, "user.DOSATTRIB", b"0x%x" % (attr & (HIDDEN | SYSTEM | ARCHIVE)),
                        follow_symlinks=False)


def apply_sets(scratch, lines):
    """The attributes and times that the program set, each name's last,
    to the file that DOS names so, when it is still the one that the
    watcher's last request for that name noted; the names that are not
    (or whose set the watcher could not keep), in a list."""
    sets, last, left, void = {}, {}, [], set()
    for line in lines:
        kind, _, rest = line.partition(b" ")
        if kind == b"A":
            attr, name = rest.split(b" ", 1)
            sets.setdefault(name, [None, None])[0] = int(attr, 16)
        elif kind == b"T":
            t, d, name = rest.split(b" ", 2)
            sets.setdefault(name, [None, None])[1] = (int(t, 16), int(d, 16))
        elif kind == b"D":
            sets.pop(rest, None)
            last.pop(rest, None)
        elif kind == b"S":
            seq, _, name = rest.split(b" ", 2)
            last[name] = seq
        elif kind == b"U":
            void.add(rest)
        elif kind == b"L":
            left.append((rest, "the watcher could not keep it"))
    notes = {}
    try:
        with open(os.path.join(scratch, b"NOTES"), "rb") as f:
            for line in f:
                seq, _, text = line.rstrip(b"\n").partition(b" ")
                if seq not in void:
                    notes[seq] = text.decode("latin-1")
    except OSError:
        pass
    for name, (attr, when) in sorted(sets.items()):
        if not name.startswith(b"C:\\"):
            continue
        seen = notes.get(last.get(name), "the runner noted no file by that name in time")
        path = host_path(name)
        if not seen.startswith("ok "):
            left.append((name, seen))
        elif path is None or identity(path) != seen[3:]:
            left.append((name, "another process changed or replaced it since"))
        else:
            try:
                set_file(path, attr, when)
            except OSError as e:
                left.append((name, e.strerror))
    return left


def batch_screen(out, line):
    """What the batch file wrote to the screen, of what COMMAND.COM wrote:
    its welcome and the CALL as typed before, the EXIT as typed behind
    (gone when a redirection in the batch file gave the screen back to
    DOSBox's console, as DOSBox does)."""
    typed = b">" + line + b"\n"
    at = out.find(typed)
    if at < 0:
        fail("COMMAND.COM did not take the line that runs the batch file")
    out = out[at + len(typed):]
    if out.endswith(b">EXIT\n\n"):
        out = out[:out.rfind(b"\n", 0, len(out) - 7) + 1]
    return out


def took_keys(lines, line):
    """Ends the run when the batch file took keys from its standard input,
    which COMMAND.COM read further than its first EXIT for: on DOS the job
    would wait for them for ever."""
    read = [int(l[2:], 16) for l in lines if l.startswith(b"I ")]
    if read and read[-1] > len(line) + 1 + len(EXIT):
        fail("the batch file waited for a key (PAUSE, or a program that reads the keyboard),"
             " which no one presses in a sysop's unattended job: on DOS it would wait for ever")


def finish(scratch, batch, *args):
    for s in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(s, signal.SIG_IGN)       # the changes go whole; the runner tells
    lines, status = read_log(scratch, batch)
    if batch:
        took_keys(lines, batch_line(batch, list(args)))
    write_trace(lines)
    left = apply_sets(scratch, lines)
    try:
        with open(os.path.join(scratch, b"E", b"OUT.TXT"), "rb") as f:
            out = f.read()
        if batch:
            out = batch_screen(out, batch_line(batch, list(args)))
        sys.stdout.buffer.write(out)
        sys.stdout.flush()
    except OSError as e:
        fail("cannot copy the program's standard output: %s" % e.strerror)
    if b"W" in lines:
        fail("the program wrote 64 MB to files, as much as a run may write: it was given a"
             " full disk from there")
    for line in lines:
        if line.startswith(b"Q "):
            fail("the deletion of %s met a critical error while the INT 24h vector was the"
                 " system's: DOS would ask Abort, Retry, Fail? and wait for a key (the program"
                 " was ended there)" % shown(line[2:]))
        if line.startswith(b"K "):
            fail("the program answered Abort to the critical error on %s: DOS ends it there,"
                 " with a status that the watcher does not give" % shown(line[2:]))
    if left:
        name, why = left[0]
        more = " (and %d more)" % (len(left) - 1) if len(left) > 1 else ""
        fail("the attributes or time that the program set on %s%s are not applied: %s"
             % (shown(name), more, why))
    sys.exit(status)


def main(step, *words):
    try:
        {b"prepare": prepare, b"witness": witness, b"finish": finish}[step](*words)
    except (Exception, KeyboardInterrupt) as e:
        # A fault of the runner's own is no status of the program's.
        fail("the runner's %s step failed: %s: %s" % (step.decode(), type(e).__name__, e))


if __name__ == "__main__":
    main(*[os.fsencode(a) for a in sys.argv[1:]])
