"""The DOS runner in a sysop's folder: whatever of its own fails (no room
in TMPDIR, a file that is no regular file or folder, a file at the size
cap, a signal), it ends with 125 and one line on standard error, leaves
the tree byte for byte as it was (names, sizes, contents, modes, times,
attributes) and leaves nothing in TMPDIR or HOME; and where nothing
fails it applies to the tree what the program did on a disk image.

The small TMPDIRs are file systems of their own (a tmpfs), which only
root can mount; without root those cases are skipped.  The build is
$UNFLAG_BUILD (build/ at the project root by default)."""

import contextlib
import hashlib
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RUN = ROOT / "scripts" / "run"
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build")
T0 = 1773144000                 # 2026-03-10 12:00:00 UTC, an even second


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
        for p in self.root.rglob("*"):
            if p.is_dir() and not p.is_symlink():
                p.chmod(0o755)
        shutil.rmtree(self.root)

    def fresh(self):
        """An empty tree."""
        shutil.rmtree(self.tree)
        self.tree.mkdir()

    def file(self, rel, data=b"", mode=0o644, attr=None):
        p = self.tree / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data)
        if attr is not None:
            os.setxattr(p, "user.DOSATTRIB", attr)
        p.chmod(mode)
        os.utime(p, (T0, T0))
        return p

    def sysop_tree(self):
        """The folder of the report: a read-only README.TXT (so C: is a
        disk image), a mail packet of 1.8 MB, a message, an empty
        outbound, the session flag and a flag to remove."""
        self.file("README.TXT", b"read me\r\n", mode=0o444)
        self.file("MAIL.PKT", bytes(range(256)) * 7031 + b"xyz")
        self.file("NETMAIL/1.MSG", b"a message\r\n")
        self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n")
        (self.tree / "OUTBOUND").mkdir()

    def start(self, *args, tmpdir=None, env=None):
        e = dict(os.environ, UNFLAG_BUILD=str(BUILD), TMPDIR=str(tmpdir or self.tmp),
                 HOME=str(self.home), TZ="UTC", **(env or {}))
        return subprocess.Popen([str(RUN), "dos", *args], cwd=self.tree, env=e,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run_dos(self, *args, **kw):
        p = self.start(*args, **kw)
        out, err = p.communicate(timeout=300)
        return p.returncode, out, err

    def assert_refused(self, status, out, err, words, tmpdir=None):
        """Status 125, nothing on standard output, one line on standard
        error that says why, and nothing left in TMPDIR or HOME."""
        self.assertEqual(status, 125, err)
        self.assertEqual(out, b"")
        lines = err.decode().splitlines()
        self.assertEqual(len([l for l in lines if l.startswith("run dos: ")]), 1, err)
        self.assertIn(words, lines[-1])
        self.assertEqual(os.listdir(tmpdir or self.tmp), [])
        self.assertEqual(os.listdir(self.home), [])

    def test_no_room_in_tmpdir_leaves_the_tree_as_it_was(self):
        # KB of the tmpfs: no room for the image; room for it but not for
        # the files read back from it.
        for kb, words in ((1000, "no room for a disk image"),
                          (3200, "cannot read the disk image back")):
            with self.subTest(kb=kb), small_tmpfs(kb) as tmp:
                self.fresh()
                self.sysop_tree()
                self.file("OUTBOUND/006400C8.BSY")
                before = snapshot(self.tree)
                status, out, err = self.run_dos("LINE1\\BUSY.1", "2", "OUTBOUND", tmpdir=tmp)
                self.assertEqual(snapshot(self.tree), before)
                self.assert_refused(status, out, err, words, tmpdir=tmp)

    def test_with_room_only_the_flag_goes(self):
        self.sysop_tree()
        self.file("OUTBOUND/006400C8.BSY")
        before = snapshot(self.tree)
        status, out, err = self.run_dos("LINE1\\BUSY.1", "2", "OUTBOUND")
        self.assertEqual(status, 0, err)
        del before["OUTBOUND/006400C8.BSY"]
        after = snapshot(self.tree)
        # The folder's own time is the system's, as after any deletion.
        self.assertEqual({k: v for k, v in after.items() if k != "OUTBOUND"},
                         {k: v for k, v in before.items() if k != "OUTBOUND"})
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual(os.listdir(self.home), [])

    def test_files_that_are_not_regular_files_are_refused(self):
        # On a folder and on a disk image (a read-only file beside).
        for image in (False, True):
            for kind in ("fifo", "link"):
                with self.subTest(image=image, kind=kind):
                    self.fresh()
                    self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n")
                    self.file("OUTBOUND/006400C8.BSY")
                    if image:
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

    def test_a_file_at_the_size_cap_goes_again(self):
        bat = self.root / "FILL.BAT"
        bat.write_bytes(b"@echo off\r\ntype nul > C:\\FILL\r\n")
        self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n")
        before = snapshot(self.tree)
        status, out, err = self.run_dos(env={"UNFLAG_DOS_BATCH": str(bat),
                                             "UNFLAG_DOS_TIMEOUT": "120"})
        self.assertEqual(snapshot(self.tree), before)
        self.assertEqual(status, 125)
        self.assertIn(b"64 MB", err.splitlines()[-1])
        self.assertEqual(os.listdir(self.tmp), [])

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
        # DOSBox waits for ever, on a folder and on an image.  The time
        # limit stops it, or TERM does, sent once its batch file is in the
        # scratch folder; DOSBox, which takes no notice of TERM, must not
        # outlive the runner.
        bat = self.root / "HANG.BAT"
        bat.write_bytes(b"@echo off\r\ntype nul > nul\r\n")
        for image in (False, True):
            for stop, limit, words in (("limit", "2", "did not finish within 2 seconds"),
                                       ("TERM", "200", "stopped by a signal")):
                with self.subTest(image=image, stop=stop):
                    self.fresh()
                    self.file("LINE1/BUSY.1", b"AKA 2:100/200\r\n")
                    if image:
                        self.file("README.TXT", b"read me\r\n", mode=0o444)
                    before = snapshot(self.tree)
                    p = self.start(env={"UNFLAG_DOS_BATCH": str(bat),
                                        "UNFLAG_DOS_TIMEOUT": limit})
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
