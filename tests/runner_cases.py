"""What the runners' tables share (tests/windows/runner_test.py,
tests/os2/runner_cases_test.py): a sysop's small tree, the run of a runner
in it through scripts/run, and the tree byte for byte before and after.

A case is a run in a tree that holds LINE1/BUSY.1 (AKA 2:100/200) and the
two stale flags OUTBOUND/006400C8.BSY and .CSY, all stamped alike: swept,
both flags go and the status is 0.  Each case asserts the status, the
whole of standard error (the runner's one line, or nothing) and every
entry of the tree afterwards."""

import contextlib
import hashlib
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
RUN = ROOT / "scripts" / "run"
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build").resolve()
T0 = 1773144000                 # 2026-03-10 12:00:00 UTC, an even second
FLAGS = ["OUTBOUND/006400C8.BSY", "OUTBOUND/006400C8.CSY"]
ARGS = ["LINE1\\BUSY.1", "2", "OUTBOUND"]


def snapshot(root):
    """Every entry below root: its kind and mode, and for a file its size,
    contents and mtime (a folder's changes with what is deleted in it)."""
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            st = os.lstat(p)
            if os.path.isdir(p):
                out[os.path.relpath(p, root)] = (st.st_mode,)
                continue
            data = None
            if os.path.isfile(p) and not os.path.islink(p):
                data = hashlib.sha256(Path(p).read_bytes()).hexdigest()
            out[os.path.relpath(p, root)] = (st.st_mode, st.st_size, st.st_mtime_ns, data)
    return out


def make_tree(root):
    """The tree of a case in root (made)."""
    os.makedirs(os.path.join(root, "LINE1"), exist_ok=True)
    os.makedirs(os.path.join(root, "OUTBOUND"), exist_ok=True)
    for rel, data in [("LINE1/BUSY.1", b"AKA 2:100/200\r\n")] + [(f, b"") for f in FLAGS]:
        p = os.path.join(root, rel)
        Path(p).write_bytes(data)
        os.utime(p, (T0, T0))


def long_folder(top, length):
    """A folder below top whose Linux path has length characters."""
    d = top
    while len(d) < length:
        d = os.path.join(d, "x" * min(100, length - len(d) - 1))
    os.makedirs(d)
    return d


def chattr_works():
    """Why chattr +i cannot be tried here, or None."""
    if os.geteuid() != 0:
        return "only root makes a file immutable"
    if not shutil.which("chattr"):
        return "chattr is not installed"
    with tempfile.NamedTemporaryFile() as f:
        if subprocess.run(["chattr", "+i", f.name], capture_output=True).returncode != 0:
            return "this file system keeps no immutable flag"
        subprocess.run(["chattr", "-i", f.name], check=True)
    return None


def mount_works():
    """Why a read-only bind mount cannot be tried here, or None."""
    if os.geteuid() != 0:
        return "only root mounts"
    d = tempfile.mkdtemp()
    try:
        if subprocess.run(["mount", "--bind", "-o", "ro", d, d],
                          capture_output=True).returncode != 0:
            return "no bind mount can be made here"
        subprocess.run(["umount", d], check=True)
    finally:
        os.rmdir(d)
    return None


def file_limit(soft, hard):
    """A preexec_fn that sets RLIMIT_FSIZE, as ulimit -f does."""
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))


class Runs(unittest.TestCase):
    """Runs the cases of a table: TARGET is the target of scripts/run."""

    TARGET = None

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="unflag-runner-")
        self.addCleanup(self.clean, self.top)

    @staticmethod
    def clean(top):
        subprocess.run(["chattr", "-R", "-i", top], capture_output=True)
        shutil.rmtree(top, ignore_errors=True)

    def run_in(self, tree, args=ARGS, env=None, limit=None, stop=None, ready=None,
               stdin=subprocess.DEVNULL):
        """(status, stdout, stderr) of scripts/run TARGET args in tree; with
        stop, that signal once ready() holds (the program is under way)."""
        e = dict(os.environ, UNFLAG_BUILD=str(BUILD))
        for k in ("UNFLAG_TRACE", "UNFLAG_PROGRAM"):
            e.pop(k, None)
        for k, v in (env or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        p = subprocess.Popen([str(RUN), self.TARGET, *args], cwd=tree, env=e, stdin=stdin,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=limit)
        if stop:
            for _ in range(600):
                if ready() or p.poll() is not None:
                    break
                time.sleep(0.05)
            p.send_signal(stop)
        out, err = p.communicate(timeout=300)
        return p.returncode, out, err

    def check(self, got, status, line, before, after, left=(), made=()):
        """The status, standard error (line: the exact text, or a compiled
        pattern for all of it; None for none), and the tree: before as it
        was, after it now is, with the entries left gone and made new."""
        self.assertEqual(got[0], status, got)
        err = got[2].decode("latin-1")
        if line is None:
            self.assertEqual(err, "")
        elif isinstance(line, str):
            self.assertEqual(err, line + "\n")
        else:
            self.assertRegex(err, line)
        want = {k: v for k, v in before.items() if k not in left}
        self.assertEqual({k: v for k, v in after.items() if k not in made}, want)
        self.assertEqual(sorted(k for k in after if k not in want), sorted(made))


def one_line(text):
    """A pattern for exactly the line text, which is a pattern itself."""
    return re.compile("^" + text + "\n$")
