"""Helpers of the end-to-end tests: fixture trees with real time stamps,
and the real programs started through scripts/run.

The target comes from UNFLAG_TARGET, a target of scripts/run (a row of
targets/targets.txt): dos, os2 (UNFLAG2.EXE on the LX loader), unflag2
(the host build: the OS/2 system layer linked with the same DOSCALLS on
POSIX) or windows.  SYSTEM is the system that the program is built for;
both OS/2 targets run the same program of the OS/2 system.  What the tests
know of that system and its runner is the system's own file (KNOWN, the
row's column calls)."""

import calendar
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import calls

ROOT = Path(__file__).resolve().parents[2]
RUN = ROOT / "scripts" / "run"
# The build whose programs scripts/run runs.
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build")
TARGET = os.environ.get("UNFLAG_TARGET", "os2")
ROW = calls.targets.row(TARGET)
SYSTEM, BITS, PROGRAM = ROW.system, ROW.bits, ROW.program
KNOWN = calls.system_file(SYSTEM)
# The program's name in its banner and usage: its file's, in capitals.
NAME = Path(PROGRAM).stem.upper()

# The version as sweep/version.h defines it for the banner.
VERSION = re.search(r'#define UNFLAG_VERSION "([0-9.]+)"',
                    (ROOT / "sweep" / "version.h").read_text()).group(1)

BANNER = (NAME + " - kill busy flags after crash. Version " + VERSION +
          ", public domain.\r\n\r\n").encode()

USAGE = (
    NAME + " <session_flag> <defzone> <binkoutbound> [<difftime>]\r\n\r\n"
    "Parameters:\r\n\r\n"
    "  <session_flag> - flag, defined in Flag_Session variable in T-MAIL.CTL\r\n"
    "  <defzone>      - zone of your main address\r\n"
    "  <binkoutbound> - path to bink outbound for default zone\r\n"
    "  <difftime>     - valid difference in the creation date of session flag\r\n"
    "                   and busy flags in seconds (default is 15). If you use\r\n"
    "                   switch -NetWare for T-Mail the set it as -1.\r\n\r\n"
    "Usage:\r\n\r\n"
    "  T-MAIL.CTL:\r\n"
    "    Flag_Session busy.%taskno%\r\n\r\n"
    "  EVENTS.CTL:\r\n"
    "    Start Exec " + NAME + " C:\\T-MAIL\\FLAGS\\busy.%taskno% 2 C:\\T-MAIL\\OUTBOUND\r\n\r\n"
).encode()

# A moment well inside the packed range, on an even second, in UTC.
T0 = calendar.timegm((2026, 3, 10, 12, 0, 0))


@contextlib.contextmanager
def zone(tz):
    """This process's local time is that of zone tz for the block (the
    machine's own zone when tz is None)."""
    old = os.environ.get("TZ")
    if tz is None:
        os.environ.pop("TZ", None)
    else:
        os.environ["TZ"] = tz
    time.tzset()
    try:
        yield
    finally:
        if old is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = old
        time.tzset()


def local_epoch(tz, year, month, day, hour, minute, second):
    """The epoch second at which the wall clock of zone tz shows the time."""
    with zone(tz):
        return int(time.mktime((year, month, day, hour, minute, second, 0, 0, -1)))


def offset_now(tz):
    """The UTC offset in force now in zone tz, and whether it is daylight time."""
    with zone(tz):
        now = time.localtime()
        return now.tm_gmtoff, bool(now.tm_isdst)


def kept(flag, addr):
    """The report of a flag left in place, as the program prints it."""
    return "Flag %s for %s created by another line!\n" % (flag, addr)


def output(text):
    """The bytes that the program prints for text: each line ends in CR LF."""
    return text.replace("\n", "\r\n").encode()


def cant_open(path):
    """The report of a session flag file that is there but cannot be opened."""
    return "UNFLAG can't open %s\n" % path


def bad_address(text):
    """The report of an AKA line whose address is malformed."""
    return "Address %s has illegal format.\n" % text


def cant_delete(flag, addr):
    """The report of a flag that the system refused to delete."""
    return "Can't delete %s for %s!\n" % (flag, addr)


def no_time(path):
    """The report of a file whose time stamp the system cannot give."""
    return "Can't read the time of %s!\n" % path


def age_unknown(flag, addr):
    """The report of a flag left because the session flag's time is not known."""
    return "Age of %s for %s unknown!\n" % (flag, addr)


def too_long(addr):
    """The reports of an address whose flag paths would be too long: the
    .BSY flag's, then the .CSY flag's."""
    return ("Path of .BSY flag for %s too long!\n"
            "Path of .CSY flag for %s too long!\n") % (addr, addr)


def dos_folder(length):
    """A folder of the tree in 8.3 names (AAAAAAAA/BBBBBBBB/...), whose
    path has length characters."""
    parts, n = [], 0
    while length - n > 9:
        parts.append(chr(ord("A") + len(parts)) * 8)
        n += 9
    rest = length - n
    parts += ["Y" * 4, "Z" * 4] if rest == 9 else ["Z" * rest]
    return "/".join(parts)


def windows_epoch(tz, *wall):
    """The epoch second that Windows shows as the wall time under zone tz:
    it shifts every stamp by the offset in force now, not at the stamp."""
    return calendar.timegm(wall) - offset_now(tz)[0]


def only(*systems):
    """Skips a test on the programs of the other systems (dos, os2, windows)."""
    return unittest.skipUnless(SYSTEM in systems, "not on " + SYSTEM)


# UNFLAG_KEEP_TRACES=DIR keeps each run's trace in DIR, named by the
# target, the module and the run's place in it, with the scratch folders'
# random names taken out: two builds whose programs make the same calls
# leave the same files.
KEEP = os.environ.get("UNFLAG_KEEP_TRACES")
kept_runs = 0


def keep_trace(lines):
    global kept_runs
    if not KEEP:
        return
    kept_runs += 1
    module = os.path.splitext(os.path.basename(sys.argv[-1]))[0]
    lines = [KNOWN.kept_line(line) for line in lines]
    text = re.sub(r"unflag-(e2e|trace)-[A-Za-z0-9_]+", r"unflag-\1-X", "\n".join(lines))
    Path(KEEP, "%s_%s_%04d" % (TARGET, module, kept_runs)).write_text(text + "\n", encoding="latin-1")


class Tree:
    """A scratch directory that the program runs in."""

    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="unflag-e2e-"))

    def close(self):
        for p in self.root.rglob("*"):
            try:
                p.chmod(0o755 if p.is_dir() else 0o644)
            except OSError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, rel):
        return self.root / rel

    def file(self, rel, data=b"", when=T0):
        p = self.path(rel)
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data.encode() if isinstance(data, str) else data)
        os.utime(p, (when, when))
        return p

    def dir(self, rel):
        p = self.path(rel)
        p.mkdir(parents=True, exist_ok=True)
        return p

    def files(self, prefix=""):
        """Every file and directory below the root whose relative path
        begins with prefix, as relative paths."""
        out = []
        for p in sorted(self.root.rglob("*")):
            rel = p.relative_to(self.root).as_posix()
            out.append(rel + "/" if p.is_dir() else rel)
        return [f for f in out if f.startswith(prefix)]

    def host_file(self, name, cwd, env):
        """The Linux path of the file that the program names name when it
        runs in the folder cwd of the tree, or None for a drive that the
        runner does not map here (the drives of KNOWN)."""
        here = self.root / cwd
        drive, rest = (name[0].upper(), name[2:]) if name[1:2] == ":" else ("", name)
        drives = KNOWN.drives(here, env)
        if drive and drive not in drives:
            return None
        p = here
        if drive:
            root, current = drives[drive]
            p = Path(root) if rest.startswith("\\") else current
        for part in rest.split("\\"):
            if part in ("", "."):
                continue
            # Every system here finds a name in any case.
            same = [q for q in (p.iterdir() if p.is_dir() else ())
                    if q.name.upper() == part.upper()] if part != ".." else [p.parent]
            if not same:
                return None
            p = same[0]
        return p

    def run(self, *args, tz="UTC", extra_env=None, system_env=None, cwd="", argv=None,
            session=None):
        """Runs the program in the folder cwd of the tree; gives (status,
        stdout bytes).  system_env holds variables of the program's own
        environment: on DOS they are set at the DOS prompt, elsewhere they
        are the process's.  argv is the program's arguments when a helper
        starts it with others than args, session the bytes of the session
        flag file when it is no file of the tree (a pipe).  Every call of
        the program is checked (calls.py) against what the run may do."""
        # A test program of the runner that starts the program as its
        # child (DOS): its own first argument is the program.  Elsewhere
        # what a helper passes on is the program's arguments only when the
        # test says so (argv); otherwise they are not known.
        helper = "UNFLAG_PROGRAM" in (extra_env or {})
        child = KNOWN.HELPERS_START_THE_PROGRAM and helper
        if argv is None and (child or not helper):
            argv = calls.arguments(" ".join(args[1:] if child else args), SYSTEM)
        if session is None and argv:
            f = self.host_file(argv[0], cwd, dict(os.environ, **(extra_env or {})))
            session = f.read_bytes() if f and f.is_file() else None
        deletable = calls.flag_names(argv, session, BITS) if argv is not None else set()
        trace = Path(tempfile.mkdtemp(prefix="unflag-trace-")) / "TRACE"
        try:
            status, out = self._run(args, tz, extra_env, system_env, cwd, trace)
            # Every runner writes the trace; a run that ended in the runner
            # (125) may have none.
            if status != 125:
                lines = trace.read_text(encoding="latin-1").splitlines()
                keep_trace(lines)
                if not lines:
                    raise AssertionError("no call of the run %r was traced" % (args,))
                wrong = calls.problems(SYSTEM, lines, argv, deletable, printed=bool(out),
                                       child=child)
                if wrong:
                    err = self.last_stderr.decode("latin-1")
                    raise AssertionError("calls of the run %r (status %d%s):\n%s\ntrace:\n%s" % (
                        args, status, err and ", standard error %r" % err, "\n".join(wrong),
                        "\n".join(lines)))
        finally:
            shutil.rmtree(trace.parent, ignore_errors=True)
        return status, out

    def _run(self, args, tz, extra_env, system_env, cwd, trace):
        env = dict(os.environ, **(extra_env or {}), UNFLAG_TRACE=str(trace))
        if tz is None:
            env.pop("TZ", None)
        else:
            env["TZ"] = tz
        if system_env:
            KNOWN.hand_over(env, system_env)
        p = subprocess.run([str(RUN), TARGET, *args], cwd=self.root / cwd, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=300)
        if p.returncode == 125:
            raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))
        self.last_stderr = p.stderr
        return p.returncode, p.stdout


class Case(unittest.TestCase):
    """A test with a fresh tree."""

    def setUp(self):
        self.t = Tree()
        self.addCleanup(self.t.close)

    @contextlib.contextmanager
    def helper(self, command, marker, env=None):
        """Runs a helper program (command: its path and arguments) in the
        tree for the block, which starts once the helper has made the file
        marker; marker is deleted after it, and the helper must then end
        with status 0."""
        made = self.t.path(marker)
        helper = subprocess.Popen(
            command, cwd=self.t.root, env=dict(os.environ, **(env or {})),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(1200):
                if made.exists() or helper.poll() is not None:
                    break
                time.sleep(0.05)
            self.assertTrue(made.exists(), "%s did not make %s" % (command, marker))
            yield
        finally:
            if made.exists():
                made.unlink()
            self.assertEqual(helper.wait(timeout=120), 0)

    def windows_helper(self, program, marker, *args):
        """The helper for the block is a Windows program of the build
        (e.g. HOLDOPEN.EXE), run under wine with args."""
        return self.helper([str(RUN), "windows", *args], marker,
                           {"UNFLAG_PROGRAM": program})

    def held_open(self, path):
        """For the block another process holds the file open that path
        names as the program would name it, letting others read and write
        it, through the system's own calls (KNOWN's holder: HOLDOPEN.EXE
        under wine, os2_hold_open on the DOSCALLS on POSIX).  The marker
        file HELD is in the tree meanwhile."""
        holder = KNOWN.holder(path, RUN, BUILD)
        if holder is None:
            raise unittest.SkipTest("no holder on " + SYSTEM)
        return self.helper(holder[0], "HELD", holder[1])

    def expect(self, args, status, text, **run):
        """Runs (run: the keywords of Tree.run) and checks the exact output
        after the banner and the status."""
        got_status, out = self.t.run(*args, **run)
        body = output(text) if isinstance(text, str) else text
        self.assertEqual(out, BANNER + body)
        self.assertEqual(got_status, status)
