"""The DOSCALLS on POSIX as the OS/2 program meets them, on both OS/2
targets (UNFLAG2.EXE on the LX loader, and unflag2), run through
scripts/run on real trees: names with "." and ".." and links that would
lead out of a drive's folder, the devices, a FIFO, a colon in a name, a
standard output that takes nothing, the call trace, and, on the loader,
pointers that the program may not hand over.  Every run is in a folder
made for it, and the whole folder is compared afterwards: names, kinds,
sizes and contents."""

import os
import pty
import re
import resource
import shutil
import stat
import subprocess
import tempfile
import tty
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("UNFLAG_BUILD", ROOT / "build")).resolve()
RUN = ROOT / "scripts" / "run"
TARGETS = ("os2", "unflag2")
T0 = 1773144000                     # 2026-03-10 12:00:00 UTC, even
BANNER = b"UNFLAG2 - kill busy flags after crash. Version 1.0, public domain.\r\n\r\n"
SESSION = b"AKA 2:100/200\r\n"      # flags OUTBOUND/006400C8.BSY and .CSY
FLAG = b"flag"


def kept(flag, node):
    return b"Flag %s for 2:100/%d.0 created by another line!\r\n" % (flag.encode(), node)


def make(root, layout):
    """Makes the tree layout below root: path -> bytes (a file stamped T0,
    or T0 + 600 for a name ending in "@late", which is cut off), "fifo",
    ("link", target, "{W}" in it standing for root) or "dir"."""
    for name, what in layout.items():
        late = name.endswith("@late")
        p = root / name.removesuffix("@late")
        p.parent.mkdir(parents=True, exist_ok=True)
        if what == "fifo":
            os.mkfifo(p)
        elif what == "dir":
            p.mkdir(exist_ok=True)
        elif isinstance(what, tuple):
            os.symlink(what[1].replace("{W}", str(root)), p)
        else:
            p.write_bytes(what)
            os.utime(p, (T0 + 600 * late, T0 + 600 * late))


def tree(root):
    """Everything below root: path -> bytes, "fifo", ("link", target)
    or "dir"."""
    found = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = Path(dirpath) / name
            rel = str(p.relative_to(root))
            mode = os.lstat(p).st_mode
            if stat.S_ISLNK(mode):
                found[rel] = ("link", os.readlink(p))
            elif stat.S_ISFIFO(mode):
                found[rel] = "fifo"
            elif stat.S_ISDIR(mode):
                found[rel] = "dir"
            else:
                found[rel] = p.read_bytes()
    return found


def plain(layout, w):
    """The tree that make(w, layout) makes."""
    return {k.removesuffix("@late"): ("link", v[1].replace("{W}", str(w))) if isinstance(v, tuple)
            else v for k, v in layout.items()}


def with_dirs(files):
    """files and every folder above them."""
    full = dict(files)
    for name in files:
        parts = Path(name).parts
        for i in range(1, len(parts)):
            full.setdefault(str(Path(*parts[:i])), "dir")
    return full


class Scratch(unittest.TestCase):
    """A folder W for each run: drive C: is W/C, also the current
    directory; W itself holds what lies above the drive.  The build is
    drive Z:, where the program finds its own name."""

    def setUp(self):
        self.w = Path(tempfile.mkdtemp(prefix="unflag-doscalls-")).resolve()
        self.addCleanup(shutil.rmtree, self.w, ignore_errors=True)

    def fresh(self, layout):
        shutil.rmtree(self.w)
        self.w.mkdir()
        (self.w / "C").mkdir()
        make(self.w, layout)

    def run_on(self, target, args, env=None, stdin=b"", stdout=subprocess.PIPE, limit=None):
        full = dict(os.environ, TZ="UTC", UNFLAG_BUILD=str(BUILD),
                    OS2LINUX_DRIVE_C=str(self.w / "C"), OS2LINUX_DRIVE_Z=str(BUILD))
        for k in ("UNFLAG_TRACE", "UNFLAG_PROGRAM"):
            full.pop(k, None)
        full.update(env or {})

        def cap():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        p = subprocess.run([str(RUN), target, *args], cwd=self.w / "C", env=full,
                           input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                           preexec_fn=cap, timeout=120)
        return p.returncode, p.stdout, p.stderr


# (what, tree before, arguments, standard input, status, what is printed,
#  tree after).  The tree above drive C: always holds a session flag and
#  two stale flags of its own, which no case may touch.
ABOVE = {"FLAGS/BUSY.1": SESSION, "OUTBOUND/006400C8.BSY": FLAG,
         "OUTBOUND/006400C8.CSY": FLAG}
C_FLAGS = {"C/FLAGS/BUSY.1": SESSION, "C/OUTBOUND/006400C8.BSY": FLAG,
           "C/OUTBOUND/006400C8.CSY": FLAG}
C_SWEPT = {"C/FLAGS/BUSY.1": SESSION, "C/OUTBOUND": "dir"}
NAMES = [
    ("C:\\.. is C:\\, which has no session flag", {},
     ["C:\\..\\FLAGS\\BUSY.1", "2", "C:\\..\\OUTBOUND"], b"", 4, b"", {}),
    ("C:\\.. is C:\\", C_FLAGS,
     ["C:\\..\\FLAGS\\BUSY.1", "2", "C:\\..\\OUTBOUND"], b"", 0, b"", C_SWEPT),
    ("C:\\..\\..\\.. is C:\\ too", C_FLAGS,
     ["C:\\..\\..\\..\\FLAGS\\BUSY.1", "2", "C:\\..\\..\\OUTBOUND\\"], b"", 0, b"", C_SWEPT),
    ("a relative .. from C:'s root", C_FLAGS,
     ["..\\FLAGS\\BUSY.1", "2", "..\\OUTBOUND"], b"", 0, b"", C_SWEPT),
    ("D:\\.. is D:\\", C_FLAGS,
     ["D:\\..\\FLAGS\\BUSY.1", "2", "D:..\\OUTBOUND"], b"", 0, b"", C_SWEPT),
    ("D:\\.. is D:\\, which has no session flag", {},
     ["D:\\..\\FLAGS\\BUSY.1", "2", "D:\\..\\OUTBOUND"], b"", 4, b"", {}),
    (".. through a folder that does not exist", C_FLAGS,
     ["NONE\\..\\FLAGS\\BUSY.1", "2", "C:\\NONE\\.\\..\\OUTBOUND"], b"", 0, b"", C_SWEPT),
    # A link is followed as if the drive were the root: one that points
    # out names a place on the drive, here none.
    ("flags that are links out of the drive",
     {"C/FLAGS/BUSY.1": SESSION, "C/OUTBOUND/006400C8.BSY": ("link", "../../OUTBOUND/006400C8.BSY"),
      "C/OUTBOUND/006400C8.CSY": ("link", "{W}/OUTBOUND/006400C8.CSY")},
     ["FLAGS\\BUSY.1", "2", "OUTBOUND"], b"", 0, b"", None),
    ("a session flag through a link out of the drive", {"C/UP": ("link", "..")},
     ["UP\\FLAGS\\BUSY.1", "2", "UP\\OUTBOUND"], b"", 4, b"", None),
    ("a link that stays on the drive is followed",
     dict(C_FLAGS, **{"C/LINE": ("link", "/FLAGS")}),
     ["LINE\\BUSY.1", "2", "OUTBOUND"], b"", 0, b"", dict(C_SWEPT, **{"C/LINE": ("link", "/FLAGS")})),
    # A colon belongs to the drive only: in a name it is refused, and a
    # file that Linux has under such a name is not reached.
    ("a colon in the session flag's name",
     dict(C_FLAGS, **{"C/FLAGS/BU:SY.1": SESSION}),
     ["FLAGS\\BU:SY.1", "2", "OUTBOUND"], b"", 4, b"", None),
    ("a colon in the outbound's name",
     {"C/FLAGS/BUSY.1": SESSION, "C/OUT:B/006400C8.BSY": FLAG},
     ["FLAGS\\BUSY.1", "2", "OUT:B"], b"", 0, b"", None),
    ("a second drive in a name", C_FLAGS,
     ["C:C:\\FLAGS\\BUSY.1", "2", "OUTBOUND"], b"", 4, b"", None),
    # A FIFO has no place on an OS/2 disk: it is refused, never waited on.
    ("a FIFO as the session flag", dict(C_FLAGS, **{"C/FLAGS/BUSY.1": "fifo"}),
     ["FLAGS\\BUSY.1", "2", "OUTBOUND"], b"", 4,
     b"UNFLAG can't open FLAGS\\BUSY.1\r\n", None),
    ("a FIFO as a flag", {"C/FLAGS/BUSY.1": SESSION, "C/OUTBOUND/006400C8.BSY": "fifo"},
     ["FLAGS\\BUSY.1", "2", "OUTBOUND"], b"", 0, b"", None),
]
# The devices: CON and KBD$ read the runner's standard input, the others
# nothing, wherever they are named.  A device has no time stamp that a
# flag's could match: every flag found goes (-1).
DEVICES = [(name, reads) for names, reads in (
    (["CON", "con", "\\DEV\\CON", "C:\\DEV\\CON", "FLAGS\\CON", "KBD$", "\\DEV\\KBD$"], True),
    (["NUL", "AUX", "PRN", "CLOCK$", "COM1", "LPT1", "\\DEV\\COM1", "C:\\DEV\\LPT1",
      "\\DEV\\CLOCK$"], False)) for name in names]


class Names(Scratch):
    def test_names_reach_nothing_outside_the_drive(self):
        for target in TARGETS:
            for what, before, args, stdin, status, out, after in NAMES:
                with self.subTest(target=target, case=what):
                    self.fresh(dict(ABOVE, **before))
                    got = self.run_on(target, args, {"OS2LINUX_DRIVE_D": str(self.w / "C")}, stdin)
                    self.assertEqual(got, (status, BANNER + out, b""))
                    want = dict(ABOVE, **(plain(before, self.w) if after is None else after))
                    self.assertEqual(tree(self.w), with_dirs(dict(want, C="dir")))

    def test_devices_open_as_devices(self):
        for target in TARGETS:
            for name, reads in DEVICES:
                with self.subTest(target=target, device=name):
                    self.fresh(C_FLAGS)
                    got = self.run_on(target, [name, "2", "OUTBOUND", "-1"], stdin=SESSION)
                    self.assertEqual(got, (0, BANNER, b""))
                    self.assertEqual(tree(self.w), with_dirs(C_SWEPT if reads else C_FLAGS))


class Output(Scratch):
    """A standard output that takes nothing more: the run goes on to the
    end.  Many kept flags fill the output; the last address's flags are
    stale and must still go."""
    nodes = 300

    def crashed(self):
        layout = {"C/FLAGS/BUSY.1": b"".join(b"AKA 2:100/%d\r\n" % n
                                         for n in range(1, self.nodes + 2))}
        for n in range(1, self.nodes + 1):
            layout["C/OUTBOUND/0064%04X.BSY@late" % n] = FLAG
        layout["C/OUTBOUND/0064%04X.BSY" % (self.nodes + 1)] = FLAG
        self.fresh(layout)

    def swept(self):
        want = {"C/FLAGS/BUSY.1": (self.w / "C/FLAGS/BUSY.1").read_bytes(), "C": "dir"}
        for n in range(1, self.nodes + 1):
            want["C/OUTBOUND/0064%04X.BSY" % n] = FLAG
        return with_dirs(want)

    def full_output(self):
        return BANNER + b"".join(kept("OUTBOUND\\0064%04X.BSY" % n, n)
                                 for n in range(1, self.nodes + 1))

    def test_a_closed_pipe(self):
        for target in TARGETS:
            with self.subTest(target=target):
                self.crashed()
                r, w = os.pipe()
                os.close(r)
                try:
                    got = self.run_on(target, ["FLAGS\\BUSY.1", "2", "OUTBOUND"], stdout=w)
                finally:
                    os.close(w)
                self.assertEqual(got, (1, None, b""))
                self.assertEqual(tree(self.w), self.swept())

    def test_a_file_size_limit(self):
        limit = 1000
        for target in TARGETS:
            with self.subTest(target=target):
                self.crashed()
                out = Path(tempfile.mkdtemp(prefix="unflag-out-")) / "out"
                self.addCleanup(shutil.rmtree, out.parent)
                with open(out, "wb") as f:
                    got = self.run_on(target, ["FLAGS\\BUSY.1", "2", "OUTBOUND"],
                                      stdout=f, limit=limit)
                self.assertEqual(got, (1, None, b""))
                self.assertEqual(out.read_bytes(), self.full_output()[:limit])
                self.assertEqual(tree(self.w), self.swept())


class NoDrive(Scratch):
    """A program whose file lies on none of the drives given (a release
    unpacked outside drive C:'s folder) still has a path, on a drive of its
    own, and sweeps the tree it is given."""

    def test_a_program_on_no_drive_sweeps(self):
        for target in TARGETS:
            with self.subTest(target=target):
                self.fresh(C_FLAGS)
                got = self.run_on(target, ["C:\\FLAGS\\BUSY.1", "2", "C:\\OUTBOUND"],
                                  {"OS2LINUX_DRIVE_Z": ""})
                self.assertEqual(got, (0, BANNER, b""))
                self.assertEqual(tree(self.w), with_dirs(C_SWEPT))


class Console(Scratch):
    """Standard output a terminal, as a sysop who starts the program by
    hand sees it: DosQueryHType says device, and each print goes out at
    once (one DosWrite each) where a file gets one write at the end; the
    bytes are the same."""

    def test_a_terminal_gets_each_print_as_it_is_made(self):
        layout = {"C/FLAGS/BUSY.1": b"AKA 2:100/200\r\nAKA 2:100/201\r\n",
                "C/OUTBOUND/006400C8.BSY@late": FLAG, "C/OUTBOUND/006400C9.BSY@late": FLAG}
        text = (BANNER + kept("OUTBOUND\\006400C8.BSY", 200)
                + kept("OUTBOUND\\006400C9.BSY", 201))
        for target in TARGETS:
            for terminal, writes in ((True, 3), (False, 1)):
                with self.subTest(target=target, terminal=terminal):
                    self.fresh(layout)
                    trace = self.w / "trace"
                    env = {"UNFLAG_TRACE": str(trace)}
                    if terminal:
                        ours, theirs = pty.openpty()
                        tty.setraw(theirs)      # no translation of line ends
                        try:
                            status, _, err = self.run_on(target, ["FLAGS\\BUSY.1", "2",
                                                                  "OUTBOUND"], env, stdout=theirs)
                        finally:
                            os.close(theirs)
                        out = b""
                        while len(out) < len(text):
                            out += os.read(ours, 4096)
                        os.close(ours)
                    else:
                        status, out, err = self.run_on(target, ["FLAGS\\BUSY.1", "2",
                                                                "OUTBOUND"], env)
                    self.assertEqual((status, out, err), (1, text, b""))
                    calls = trace.read_text().splitlines()
                    self.assertEqual(calls.count("DosWrite"), writes)
                    self.assertEqual(tree(self.w), with_dirs(dict(
                        plain(layout, self.w), trace=trace.read_bytes())))


class Trace(Scratch):
    def test_the_calls_of_a_run(self):
        # {h}: the file handle, whatever number the host gives it; the
        # first search handle that DosFindFirst makes is 2.
        calls = ["DosQueryModuleName", "DosQueryHType",
                 "DosOpen FLAGS\\BUSY.1 00000000 00000000 0001 00000040 00000000 -> {h}",
                 "DosQueryHType", "DosQueryFileInfo", "DosRead",
                 "DosFindFirst OUTBOUND\\006400C8.BSY 0000 -> 00000002", "DosFindClose 00000002",
                 "DosDelete OUTBOUND\\006400C8.BSY",
                 "DosFindFirst OUTBOUND\\006400C8.CSY 0000 -> 00000002", "DosFindClose 00000002",
                 "DosDelete OUTBOUND\\006400C8.CSY",
                 "DosRead", "DosClose {h}", "DosWrite", "DosExit"]
        for target in TARGETS:
            with self.subTest(target=target):
                self.fresh(C_FLAGS)
                trace = self.w / "trace"
                got = self.run_on(target, ["FLAGS\\BUSY.1", "2", "OUTBOUND"],
                                  {"UNFLAG_TRACE": str(trace)})
                self.assertEqual(got, (0, BANNER, b""))
                h = re.search(r"^DosOpen .* -> ([0-9A-F]{8})$", trace.read_text(), re.M)
                self.assertIsNotNone(h, trace.read_text())
                self.assertEqual(trace.read_bytes(),
                                 "".join(c.format(h=h.group(1)) + "\n" for c in calls).encode())
                self.assertEqual(tree(self.w), with_dirs(dict(C_SWEPT, trace=trace.read_bytes())))

    def test_a_trace_that_cannot_be_written(self):
        cases = [("relative", "trace", "run {t}: UNFLAG_TRACE is not an absolute path: trace\n"),
                 ("in no folder", "/nonexistent/trace",
                  "run {t}: cannot write the trace to /nonexistent/trace\n")]
        for target in TARGETS:
            for what, name, err in cases:
                with self.subTest(target=target, trace=what):
                    self.fresh(C_FLAGS)
                    got = self.run_on(target, ["FLAGS\\BUSY.1", "2", "OUTBOUND"],
                                      {"UNFLAG_TRACE": name})
                    self.assertEqual(got, (125, b"", err.format(t=target).encode()))
                    self.assertEqual(tree(self.w), with_dirs(dict(C_FLAGS, C="dir")))

    def test_a_program_that_is_not_there(self):
        for target in TARGETS:
            with self.subTest(target=target):
                self.fresh(C_FLAGS)
                got = self.run_on(target, ["X"], {"UNFLAG_PROGRAM": "NONE.EXE"})
                self.assertEqual(got, (125, b"", ("run %s: %s/NONE.EXE is not built (cmake --build %s)\n"
                                                  % (target, BUILD, BUILD)).encode()))
                self.assertEqual(tree(self.w), with_dirs(C_FLAGS))


class Pointers(Scratch):
    """POINTERS.EXE on the loader hands one DOSCALL a pointer that OS/2
    would not take: the program traps there, and the call is traced."""

    def test_a_bad_pointer_is_a_trap(self):
        cases = [("n", "DosDelete"), ("b", "DosWrite"), ("c", "DosWrite"),
                 ("t", "DosQueryHType"), ("m", "DosQueryModuleName")]
        program = "tests/os2/POINTERS.EXE"
        for arg, call in cases:
            with self.subTest(arg=arg):
                self.fresh(C_FLAGS)
                trace = self.w / "trace"
                status, out, err = self.run_on("os2", [arg], {"UNFLAG_PROGRAM": program,
                                                              "UNFLAG_TRACE": str(trace)})
                self.assertEqual((status, out), (126, b""))
                self.assertRegex(err.decode(), "^" + re.escape(str(BUILD / program))
                                 + r": trap 000E at [0-9A-F]{8}\n\Z")
                self.assertEqual(trace.read_bytes(), call.encode() + b"\n")
        self.fresh(C_FLAGS)
        self.assertEqual(self.run_on("os2", ["k"], {"UNFLAG_PROGRAM": program}), (0, b"ok", b""))
        self.assertEqual(tree(self.w), with_dirs(C_FLAGS))


if __name__ == "__main__":
    unittest.main()
