"""The DOS runner in a sysop's folder of live mail.  It works in the tree
itself: nothing copied in or back, so that what another process does
there meanwhile stays done and the program's changes are made as it
makes them; nothing a user gives becomes a command; and whatever of its
own fails (no room in TMPDIR, a file that is no regular file or folder,
the size cap, a signal, a trace it cannot write), it ends with 125 and
one line on standard error.  Every case looks at every file of the tree
afterwards byte for byte (names, sizes, contents, modes, times,
attributes) and at TMPDIR and HOME, which must be left empty.

The small TMPDIRs are file systems of their own (a tmpfs) and the
immutable flag needs chattr, which only root can use; without root those
cases are skipped.  The build is $UNFLAG_BUILD (build/ at the project
root by default)."""

import contextlib
import hashlib
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RUN = ROOT / "scripts" / "run"
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build")
T0 = 1773144000                 # 2026-03-10 12:00:00 UTC, an even second
FUTURE = 1900000000             # 2030-03-17
FLAG = "OUTBOUND/006400C8.BSY"  # of 2:100/200, as old as the session flag
# What DOSBox's environment holds before the runner sets anything.
DOSBOX_ENV = b"PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0"


def snapshot(root):
    """Every entry below root: its kind, size, contents, mode, mtime and
    DOS attributes, by relative path."""
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            st = os.lstat(p)
            try:
                attr = os.getxattr(p, "user.DOSATTRIB", follow_symlinks=False)
            except OSError:
                attr = None
            data = None
            if os.path.isfile(p) and not os.path.islink(p):
                data = hashlib.sha256(Path(p).read_bytes()).hexdigest()
            out[os.path.relpath(p, root)] = (st.st_mode, st.st_size, st.st_mtime_ns, data, attr)
    return out


def without(before, deleted):
    """The snapshot before, less the entries deleted; the folders that
    held them keep all but their time, which is the system's."""
    want = {k: v for k, v in before.items() if k not in deleted}
    for k in deleted:
        folder = os.path.dirname(k)
        if folder in want:
            want[folder] = want[folder][:2] + (None,) + want[folder][3:]
    return want


def loose(snap, want):
    """snap with the times left out where want has none."""
    return {k: v[:2] + (None,) + v[3:] if k in want and want[k][2] is None else v
            for k, v in snap.items()}


def mutable(path):
    """No file below path immutable any more, so that it can go."""
    if shutil.which("chattr"):
        subprocess.run(["chattr", "-R", "-i", str(path)], stderr=subprocess.DEVNULL)


@contextlib.contextmanager
def small_tmpfs(kb):
    """A folder on a tmpfs of kb KB of its own for the block."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("only root mounts a tmpfs")
    d = tempfile.mkdtemp(prefix="unflag-tmpfs-")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kb, "tmpfs", d], check=True)
    try:
        yield d
    finally:
        subprocess.run(["umount", d], check=True)
        os.rmdir(d)


def refused(words, args=("LINE1\\BUSY.1", "2", "OUTBOUND"), env=None, extra=None):
    """A case of Runner's table that the runner refuses before the program
    runs, in the mail tree: its line holds words ({root} the test's folder,
    {build} the build); extra, when given, adds to the tree and gives more
    of the environment."""
    def case(self):
        self.mail_tree()
        more = extra(self) if extra else None
        return dict(args=list(args), env=dict(env or {}, **(more if isinstance(more, dict)
                                                          else {})), refused=words)
    case.__doc__ = "Refused before the program runs: " + words
    return case


class Runner(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="unflag-runner-"))
        self.tree = self.root / "tree"
        self.tree.mkdir()
        self.tmp = self.root / "tmp"
        self.tmp.mkdir()
        self.home = self.root / "home"
        self.home.mkdir()
        self.addCleanup(self.cleanup)

    def cleanup(self):
        mutable(self.root)
        for p in self.root.rglob("*"):
            if p.is_dir() and not p.is_symlink():
                p.chmod(0o755)
        shutil.rmtree(self.root)

    def fresh(self, tree="tree"):
        """An empty tree at root/tree, and nothing else in root but TMPDIR
        and HOME."""
        for p in self.root.iterdir():
            if p.name in ("tmp", "home"):
                continue
            if p.is_dir():
                mutable(p)
                shutil.rmtree(p)
            else:
                p.unlink()
        self.tree = self.root / tree
        self.tree.mkdir(parents=True)

    def file(self, rel, data=b"", mode=0o644, attr=None, when=T0, tree=None):
        p = (tree or self.tree) / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data)
        if attr is not None:
            os.setxattr(p, "user.DOSATTRIB", attr)
        p.chmod(mode)
        os.utime(p, (when, when))
        return p

    def mail_tree(self, tree=None):
        """A line's session flag, a stale flag of its address for the
        program to delete, a hidden flag that it does not find, a packet,
        a message and a read-only file."""
        self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n", tree=tree)
        self.file(FLAG, tree=tree)
        self.file("OUTBOUND/006400C8.CSY", attr=b"0x2", tree=tree)
        self.file("OUTBOUND/139C0034.OUT", bytes(range(250)) * 12, tree=tree)
        self.file("NETMAIL/4.MSG", b"a message\r\n", tree=tree)
        self.file("README.TXT", b"read me\r\n", mode=0o444, tree=tree)

    def start(self, *args, tmpdir=None, env=None, file_limit=None):
        """The runner started in the tree; file_limit is (soft, hard) of
        its file size limit (ulimit -f, in bytes)."""
        e = dict(os.environ, UNFLAG_BUILD=str(BUILD), TMPDIR=str(tmpdir or self.tmp),
                 HOME=str(self.home), TZ="UTC")
        e.update(env or {})
        limit = file_limit and (lambda: resource.setrlimit(resource.RLIMIT_FSIZE, file_limit))
        return subprocess.Popen([str(RUN), "dos", *args], cwd=self.tree, env=e,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=limit)

    def run_dos(self, *args, **kw):
        p = self.start(*args, **kw)
        out, err = p.communicate(timeout=300)
        return p.returncode, out, err

    def assert_failed(self, status, err, words, tmpdir=None):
        """Status 125, one line on standard error that says why, and
        nothing left in TMPDIR or HOME."""
        self.assertEqual(status, 125, err)
        lines = err.decode(errors="replace").splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("run dos: "), err)
        self.assertIn(words, lines[0])
        self.assertEqual(os.listdir(tmpdir or self.tmp), [])
        self.assertEqual(os.listdir(self.home), [])

    def assert_refused(self, status, out, err, words, tmpdir=None):
        """A failure before the program ran: nothing on standard output."""
        self.assertEqual(out, b"")
        self.assert_failed(status, err, words, tmpdir)

    def when_marked(self, act, p):
        """A thread that runs act once the program that the runner p runs
        has made and closed C:\\MARKER in the tree, and then keeps the
        tree's snapshot as self.want; self.acted tells whether the run was
        still on."""
        def run():
            marker = self.tree / "MARKER"
            # Whole once the program has closed it.
            while p.poll() is None and not (marker.exists() and
                                            marker.read_bytes() == b"marker\r\n"):
                time.sleep(0.01)
            self.acted = p.poll() is None
            act()
            self.want = snapshot(self.tree)
        t = threading.Thread(target=run)
        t.start()
        return t

    # -- the table: trees and names --

    def another_writer(self):
        """While the program waits, another process appends to a packet,
        deletes a message and makes one, makes a flag and a file of 70 MB:
        all of it stays."""
        self.mail_tree()
        def act():
            with open(self.tree / "OUTBOUND/139C0034.OUT", "ab") as f:
                f.write(b"x" * 150)
            (self.tree / "NETMAIL/4.MSG").unlink()
            (self.tree / "NETMAIL/6.MSG").write_bytes(b"new mail\r\n")
            (self.tree / "OUTBOUND/139C0034.BSY").write_bytes(b"")
            (self.tree / "INBOUND").mkdir()
            with open(self.tree / "INBOUND/NODELIST.ZIP", "wb") as f:
                f.write(b"z" * (70 << 20))
        return dict(args=["WAIT"], env={"UNFLAG_PROGRAM": "dos/RUNTEST.COM"}, writer=act,
                    out=b"\x05 WAIT\r" + DOSBOX_ENV + b"TZ=UTC\0\0")

    def quotes_and_blanks(self):
        """The tree, the build and TMPDIR in folders named with a quote and
        a blank, beside folders named as the part before the quote: only
        the tree's flag goes."""
        self.fresh('q/a"b c')
        self.mail_tree()
        self.mail_tree(self.root / "q/a")
        build = self.root / 'b"d x'
        (build / "dos").mkdir(parents=True)
        shutil.copy(BUILD / "UNFLAG.COM", build)
        shutil.copy(BUILD / "dos/TRUEDOS.COM", build / "dos")
        self.tmp = self.root / 't"m p'
        self.tmp.mkdir()
        return dict(args=["LINE1\\BUSY.1", "2", "OUTBOUND"], deleted=['a"b c/' + FLAG],
                    env={"UNFLAG_BUILD": str(build)}, top=self.root / "q")

    def bytes_for_bytes(self):
        """Blanks, redirections, quotes and a percent sign in the arguments,
        a bar in TZ: the program gets them as they are, and runs."""
        self.mail_tree()
        tail = b' a  b >x "q | %PATH% del C:\\NETMAIL\\*.MSG'
        tz = b"CET-1|del C:\\NETMAIL\\*.MSG"
        return dict(args=["a  b", ">x", '"q', "|", "%PATH%", "del", "C:\\NETMAIL\\*.MSG"],
                    env={"UNFLAG_PROGRAM": "dos/RUNTEST.COM", "TZ": tz.decode()},
                    out=bytes([len(tail)]) + tail + b"\r" + DOSBOX_ENV + b"TZ=" + tz + b"\0\0")

    def big_future_file(self):
        """A file of 70 MB stamped in 2030 stays, and the flag goes."""
        self.mail_tree()
        self.file("INBOUND/NODELIST.ZIP", b"n" * (70 << 20), when=FUTURE)
        return dict(args=["LINE1\\BUSY.1", "2", "OUTBOUND"], deleted=[FLAG])

    def odd_names(self):
        """Names that DOSBox shows under names of its own, and 400 files of
        5 KB, without attributes: the run goes as in any tree."""
        self.mail_tree()
        for name in ("a[b", "trail.", os.fsdecode(b"x\xffy"), "long name.txt"):
            self.file(name, b"odd\r\n")
        for i in range(400):
            self.file("INBOUND/%d.PKT" % i, bytes([i % 256]) * 5000)
        return dict(args=["LINE1\\BUSY.1", "2", "OUTBOUND"], deleted=[FLAG])

    def immutable_flag(self):
        """A flag that no one may delete: the program says so, status 2."""
        if os.geteuid() != 0 or not shutil.which("chattr"):
            raise unittest.SkipTest("only root sets the immutable flag, with chattr")
        self.mail_tree()
        subprocess.run(["chattr", "+i", str(self.tree / FLAG)], check=True)
        return dict(args=["LINE1\\BUSY.1", "2", "OUTBOUND"], status=2,
                    said=b"Can't delete OUTBOUND\\006400C8.BSY for 2:100/200.0!\r\n")

    def small_letters(self):
        """A read-only flag named in small letters, which DOSBox shows in
        capitals, as the table has it: the program cannot delete it."""
        self.file("line1/busy.1", b"AKA 2:100/200\r\n")
        self.file("outbound/006400c8.bsy", mode=0o444)
        return dict(args=["line1\\busy.1", "2", "outbound"], status=2,
                    said=b"Can't delete outbound\\006400C8.BSY for 2:100/200.0!\r\n")

    def batch_alone(self):
        """A batch file run in a build that holds no UNFLAG.COM: what it
        writes to the screen is the output, its ERRORLEVEL the status."""
        self.mail_tree()
        (self.root / "empty").mkdir()
        bat = self.file("SHOW.BAT", b"@echo off\r\necho %1 %2\r\nD:\\NONE.COM\r\n",
                        tree=self.root)
        return dict(args=["1", "C:\\X"], env={"UNFLAG_BUILD": str(self.root / "empty"),
                                              "UNFLAG_DOS_BATCH": str(bat)},
                    out=b"1 C:\\X\r\nIllegal command: D:\\NONE.COM.\r\n")

    def batch_calls_another(self):
        """A batch file that CALLs another goes on after it, as DOS goes
        on (DOSBox's COMMAND.COM /C would end there)."""
        self.mail_tree()
        self.file("SUB.BAT", b"@echo two\r\n")
        bat = self.file("MINE.BAT", b"@echo off\r\necho one\r\ncall C:\\SUB.BAT\r\n"
                        b"echo three %1\r\n", tree=self.root)
        return dict(args=["x"], env={"UNFLAG_DOS_BATCH": str(bat)},
                    out=b"one\r\ntwo\r\nthree x\r\n")

    def batch_waits_for_a_key(self):
        """A batch file that waits for a key, which no one presses in a
        sysop's job: DOS would wait for ever, the runner says so."""
        self.mail_tree()
        bat = self.file("ASK.BAT", b"@echo off\r\npause\r\n", tree=self.root)
        return dict(args=[], env={"UNFLAG_DOS_BATCH": str(bat)}, out=None,
                    failed="the batch file waited for a key (PAUSE")

    def replaced_after_a_set(self):
        """The program makes F.TXT read-only; another process then puts a
        new F.TXT in its place: that one is left as it is, and the runner
        says so."""
        self.file("F.TXT", b"old\r\n")
        bat = self.root / "SET.BAT"
        bat.write_bytes(b"@echo off\r\nD:\\DOS\\CALLS.COM a:F.TXT=1\r\n"
                        b"D:\\DOS\\RUNTEST.COM WAIT\r\n")
        def act():
            self.file("F.TMP", b"new\r\n")
            os.rename(self.tree / "F.TMP", self.tree / "F.TXT")
        return dict(args=[], env={"UNFLAG_DOS_BATCH": str(bat)}, writer=act, out=None,
                    failed="C:\\F.TXT are not applied: another process changed or replaced it")

    CASES = [
        another_writer, quotes_and_blanks, bytes_for_bytes, big_future_file, odd_names,
        immutable_flag, small_letters, batch_alone, batch_calls_another, batch_waits_for_a_key,
        replaced_after_a_set,
        refused("an argument holds a line break",
                args=("LINE1\\BUSY.1", "2", "OUTBOUND\r\ndel C:\\NETMAIL\\*.MSG")),
        refused("an argument holds a line break", args=("LINE1\\BUSY.1", "2", "OUT\nX")),
        refused("TZ holds a line break", env={"TZ": "CET-1\ndel C:\\NETMAIL\\*.MSG"}),
        refused("more than DOS's command line holds (126)", args=["x"] * 64),
        # What every runner refuses alike (runners/preamble.sh), and the
        # names that DOS cannot give.
        refused("UNFLAG_TRACE must name a file, and /dev/full is a device",
                env={"UNFLAG_TRACE": "/dev/full"}),
        refused("UNFLAG_TRACE must name a file, and {root} is a folder",
                extra=lambda self: {"UNFLAG_TRACE": str(self.root)}),
        refused("UNFLAG_TRACE must name a file, and {root}/FIFO is a FIFO",
                extra=lambda self: (os.mkfifo(self.root / "FIFO"),
                                    {"UNFLAG_TRACE": str(self.root / "FIFO")})[1]),
        refused("UNFLAG_TRACE is not an absolute path: trace", env={"UNFLAG_TRACE": "trace"}),
        *[refused("UNFLAG_PROGRAM must name a file in {build} by a path below it, not '%s'"
                  % name, env={"UNFLAG_PROGRAM": name})
          for name in ("dos/../../README.md", "../UNFLAG.COM", "/bin/sh", "./UNFLAG.COM",
                       "dos//CALLS.COM", "dos/")],
        refused("{build}/NONE.COM is not built", env={"UNFLAG_PROGRAM": "NONE.COM"}),
        refused("UNFLAG_PROGRAM names CMakeCache.txt, which DOS cannot name (8.3 names)",
                env={"UNFLAG_PROGRAM": "CMakeCache.txt"}),
        refused("UNFLAG_TIMEOUT is not a number of seconds: 1m", env={"UNFLAG_TIMEOUT": "1m"}),
        refused("UNFLAG_TIMEOUT is not a number of seconds: 0", env={"UNFLAG_DOS_TIMEOUT": "0"}),
        refused("the batch file {root}/NONE.BAT is not a file",
                extra=lambda self: {"UNFLAG_BATCH": str(self.root / "NONE.BAT")}),
        # A batch file's name that ends in a line break is that name, not
        # the S.BAT beside it.
        refused("UNFLAG_BATCH names {root}/S.BAT\\x0a, which is no 8.3 name of a batch file",
                extra=lambda self: (self.file("S.BAT", tree=self.root),
                                    {"UNFLAG_DOS_BATCH": str(self.file("S.BAT\n",
                                                                        tree=self.root))})[1]),
        refused("UNFLAG_DOS_CRITICAL names ..\\LINE1\\BUSY.1, which is no DOS name below C:\\",
                env={"UNFLAG_DOS_CRITICAL": "OUTBOUND\\006400C8.BSY ..\\LINE1\\BUSY.1"}),
        refused("a batch file takes plain words as its arguments, not a|b", args=["a|b"],
                extra=lambda self: {"UNFLAG_DOS_BATCH": str(self.file("S.BAT", tree=self.root))}),
        refused("./Read Me First.txt has DOS attributes (21h)",
                extra=lambda self: self.file("Read Me First.txt", mode=0o444)),
        refused("./NETMAIL/4.MSG has DOS attributes (21h), but DOSBox shows a part of its"
                " path under a name of its own", extra=lambda self: (
                    (self.tree / "NETMAIL/4.MSG").chmod(0o444),
                    self.file("netmail/5.msg"))),
    ]

    def test_trees_and_names(self):
        for make in self.CASES:
            with self.subTest(make.__doc__.split("\n")[0]):
                self.fresh()
                self.tmp = self.root / "tmp"
                case = make(self)
                top = case.get("top", self.tree)
                before = snapshot(top)
                writer = case.get("writer")
                p = self.start(*case["args"], env=case.get("env"))
                thread = writer and self.when_marked(writer, p)
                out, err = p.communicate(timeout=300)
                status = p.returncode
                if thread:
                    thread.join()
                    self.assertTrue(self.acted, "the program made no marker in the tree")
                if "refused" in case:
                    self.assert_refused(status, out, err, case["refused"].format(
                        root=self.root, build=BUILD))
                    self.assertEqual(snapshot(top), before)
                    continue
                if "failed" in case:
                    self.assert_failed(status, err, case["failed"])
                else:
                    self.assertEqual(status, case.get("status", 0), err)
                    self.assertEqual(err, b"")
                if "out" in case:
                    if case["out"] is not None:
                        self.assertEqual(out, case["out"])
                else:
                    self.assertTrue(out.startswith(b"UNFLAG - kill busy flags"), out)
                    self.assertTrue(out.endswith(b"\r\n\r\n" + case.get("said", b"")), out)
                want = self.want if writer else without(before, case.get("deleted", ()))
                self.assertEqual(loose(snapshot(top), want), want)
                self.assertEqual(os.listdir(self.tmp), [])
                self.assertEqual(os.listdir(self.home), [])

    # -- the runner's own steps failing --

    def test_no_room_in_tmpdir(self):
        # KB of the tmpfs: no room for what the watcher is given; room for
        # it but not for the program's output (a 20 KB environment that
        # RUNTEST.COM writes back), which is then cut short.
        for kb, words in ((8, "No space left on device"), (48, "cut short (no room in TMPDIR?)")):
            with self.subTest(kb=kb), small_tmpfs(kb) as tmp:
                self.fresh()
                self.mail_tree()
                before = snapshot(self.tree)
                status, out, err = self.run_dos(
                    tmpdir=tmp, env={"UNFLAG_PROGRAM": "dos/RUNTEST.COM",
                                     "UNFLAG_DOS_SET": "A=" + "x" * 20000})
                self.assertEqual(snapshot(self.tree), before)
                self.assert_refused(status, out, err, words, tmpdir=tmp)

    def test_a_file_size_limit(self):
        # The runner's own files must not meet it: one that it can lift
        # (the soft limit) is lifted, with a trace too, and the flag goes;
        # one that it cannot is refused before the run.
        trace = self.root / "TRACE"
        for soft, hard, words in ((0, resource.RLIM_INFINITY, None),
                                  (1024, 1024, "the file size limit (ulimit -f) cannot be lifted")):
            with self.subTest(soft=soft, hard=hard):
                self.fresh()
                self.mail_tree()
                before = snapshot(self.tree)
                p = self.start("LINE1\\BUSY.1", "2", "OUTBOUND", file_limit=(soft, hard),
                               env={"UNFLAG_TRACE": str(trace)})
                out, err = p.communicate(timeout=300)
                if words:
                    self.assertEqual(snapshot(self.tree), before)
                    self.assert_refused(p.returncode, out, err, words)
                    continue
                self.assertEqual((p.returncode, err), (0, b""))
                self.assertIn(b"21 4100 OUTBOUND\\006400C8.BSY\n", trace.read_bytes())
                want = without(before, [FLAG])
                self.assertEqual(loose(snapshot(self.tree), want), want)

    def test_a_trace_on_a_full_disk_is_refused(self):
        with small_tmpfs(8) as full:
            fd = os.open(os.path.join(full, "FILL"), os.O_WRONLY | os.O_CREAT)
            with contextlib.suppress(OSError):
                while True:
                    os.write(fd, b"f" * 4096)
            os.close(fd)
            self.mail_tree()
            before = snapshot(self.tree)
            status, out, err = self.run_dos("LINE1\\BUSY.1", "2", "OUTBOUND",
                                            env={"UNFLAG_TRACE": os.path.join(full, "TRACE")})
            self.assertEqual(snapshot(self.tree), before)
            self.assert_refused(status, out, err, "cannot write the trace to " + full)

    def test_files_that_are_not_regular_files_are_refused(self):
        # Alone, and beside a read-only file.
        for read_only in (False, True):
            for kind in ("fifo", "link"):
                with self.subTest(read_only=read_only, kind=kind):
                    self.fresh()
                    self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n")
                    self.file(FLAG)
                    if read_only:
                        self.file("README.TXT", b"read me\r\n", mode=0o444)
                    odd = self.tree / "OUTBOUND" / "ODD"
                    if kind == "fifo":
                        os.mkfifo(odd)
                    else:
                        odd.symlink_to("/etc/passwd")
                    before = snapshot(self.tree)
                    status, out, err = self.run_dos("LINE1\\BUSY.1", "2", "OUTBOUND")
                    self.assertEqual(snapshot(self.tree), before)
                    self.assert_refused(status, out, err,
                                        "./OUTBOUND/ODD is not a regular file or folder")

    def test_the_size_caps(self):
        # What the program writes through its handles stops at 64 MB in
        # all, as on a full disk; a file that DOSBox's own command writes
        # stops DOSBox at 64 MB.  Either way the file stays as written and
        # the run is 125.
        bat = self.home.parent / "FILL.BAT"
        for env, words in (({"UNFLAG_PROGRAM": "dos/RUNTEST.COM"}, "the program wrote 64 MB"),
                           ({"UNFLAG_DOS_BATCH": str(bat)}, "DOSBox was stopped")):
            with self.subTest(words):
                self.fresh()
                self.mail_tree()
                bat.write_bytes(b"@echo off\r\ntype nul > C:\\FILL\r\n")
                before = snapshot(self.tree)
                status, out, err = self.run_dos("FILL", env=dict(env, UNFLAG_DOS_TIMEOUT="120"))
                self.assert_failed(status, err, words)
                self.assertEqual(os.path.getsize(self.tree / "FILL"), 64 << 20)
                after = snapshot(self.tree)
                del after["FILL"]
                self.assertEqual(loose(after, without(before, ["FILL"])), without(before, ["FILL"]))

    def left_running(self):
        """The processes whose command line names this test's TMPDIR."""
        found = []
        for pid in os.listdir("/proc"):
            try:
                cmd = Path("/proc", pid, "cmdline").read_bytes()
            except OSError:
                continue
            if pid.isdigit() and str(self.tmp).encode() in cmd:
                found.append(cmd.replace(b"\0", b" "))
        return found

    def test_a_run_that_never_ends_leaves_nothing_behind(self):
        # DOSBox waits for ever, alone and beside a read-only file.  The
        # time limit stops it (by its name and by the DOS runner's older
        # one), or TERM does, sent once its configuration is in the scratch
        # folder; DOSBox, which takes no notice of TERM, must not outlive
        # the runner.
        bat = self.root / "HANG.BAT"
        for read_only in (False, True):
            for stop, variable, limit, words in (
                    ("limit", "UNFLAG_DOS_TIMEOUT", "2", "did not finish within 2 seconds"),
                    ("limit", "UNFLAG_TIMEOUT", "3", "did not finish within 3 seconds"),
                    ("TERM", "UNFLAG_TIMEOUT", "200", "stopped by SIGTERM while DOSBox ran HANG.BAT")):
                with self.subTest(read_only=read_only, stop=stop, variable=variable):
                    self.fresh()
                    bat.write_bytes(b"@echo off\r\ntype nul > nul\r\n")
                    self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n")
                    if read_only:
                        self.file("README.TXT", b"read me\r\n", mode=0o444)
                    before = snapshot(self.tree)
                    p = self.start(env={"UNFLAG_BATCH": str(bat), variable: limit})
                    if stop == "TERM":
                        for _ in range(2000):
                            if list(self.tmp.glob("*/dosbox.log")) or p.poll() is not None:
                                break
                            time.sleep(0.05)
                        p.send_signal(signal.SIGTERM)
                    out, err = p.communicate(timeout=120)
                    self.assertEqual(snapshot(self.tree), before)
                    self.assert_refused(p.returncode, out, err, words)
                    self.assertEqual(self.left_running(), [])


if __name__ == "__main__":
    unittest.main()
