"""What TRUEDOS.COM answers in the DOS runner where DOSBox answers
otherwise than DOS, and what of it reaches the tree: CALLS.COM makes the
calls one by one and reports each ("OP CARRY AX CX"), in a tree with and
without a read-only file in the watcher's table; the critical errors that
it raises for the names that the runner's tests mark; and the trace of a
run.

The build is $UNFLAG_BUILD (build/ at the project root by default)."""

import calendar
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RUN = ROOT / "scripts" / "run"
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build")
T0 = calendar.timegm((2026, 3, 10, 12, 0, 0))


class Watch(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="unflag-watch-"))
        self.addCleanup(shutil.rmtree, self.root)

    def tree(self, read_only, files):
        """A fresh tree of files (relative path: mode), with a read-only
        KEEP.ME beside when read_only is true."""
        t = self.root / "tree"
        if t.exists():
            for p in t.rglob("*"):
                p.chmod(0o755)
            shutil.rmtree(t)
        t.mkdir()
        if read_only:
            files = dict(files, **{"KEEP.ME": 0o444})
        for rel, mode in files.items():
            p = t / rel
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_bytes(b"data\r\n")
            os.utime(p, (T0, T0))
            p.chmod(mode)
        return t

    def calls(self, tree, *ops, trace=None, env=None, status=0):
        """The lines that CALLS.COM writes for ops; the runner must end with
        status (and, for 125, nothing but its one line on standard error,
        given back as the last line)."""
        env = dict(os.environ, UNFLAG_BUILD=str(BUILD), UNFLAG_PROGRAM="dos/CALLS.COM",
                   TZ="UTC", **(env or {}))
        if trace:
            env["UNFLAG_TRACE"] = str(trace)
        p = subprocess.run([str(RUN), "dos", *ops], cwd=tree, env=env,
                           capture_output=True, timeout=300)
        self.assertEqual(p.returncode, status, p.stderr)
        if status == 125:
            self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
            return p.stdout.decode().splitlines() + [p.stderr.decode().rstrip("\n")]
        self.assertEqual(p.stderr, b"")
        return p.stdout.decode().splitlines()

    def report(self, lines):
        """"OP CARRY" of each report, AX where it says something (an
        error, an FCB's AL, a handle) and CX where it does."""
        return [l[:3] if l[0] in "adwx" and l[2] == "0" else
                l[:8] if l[0] in "adowxk" or l[:3] == "f 1" else l for l in lines]

    def test_read_only_files(self):
        # Refused by AH=41h, 3Dh for writing, 6Ch for writing and the FCB
        # deletion, where the tree holds the flag read-only and where
        # the program set it; AX=4301h CX=0 lifts it, as on DOS, and the
        # file goes.
        for read_only in (False, True):
            with self.subTest(read_only=read_only):
                t = self.tree(read_only, {"R.TXT": 0o444 if read_only else 0o644})
                ops = [] if read_only else ["a:R.TXT=21"]
                got = self.calls(t, *ops, "g:R.TXT", "d:R.TXT", "w:R.TXT", "x:R.TXT",
                                 "k:R.TXT", "o:R.TXT")
                self.assertEqual(self.report(got), (["a 0"] if not read_only else []) + [
                    "g 0 4300 0021", "d 1 0005", "w 1 0005", "x 1 0005", "k 0 13FF",
                    "o 0 0005"])
                self.assertEqual(os.stat(t / "R.TXT").st_mode & 0o777, 0o444)
                got = self.calls(t, "a:R.TXT=0", "g:R.TXT", "d:R.TXT")
                self.assertEqual(self.report(got), ["a 0", "g 0 4300 0000", "d 0"])
                self.assertFalse((t / "R.TXT").exists())

    def test_attributes_and_times_reach_the_tree(self):
        # Hidden and system: a plain search no longer finds the file, and
        # the tree keeps them as wine does; a time set on a handle is the
        # one that a search and the tree then see.
        for read_only in (False, True):
            with self.subTest(read_only=read_only):
                t = self.tree(read_only, {"H.TXT": 0o644, "S.TXT": 0o644, "T.TXT": 0o644})
                got = self.calls(t, "a:H.TXT=22", "a:S.TXT=4", "f:H.TXT", "f:S.TXT",
                                 "g:H.TXT", "t:T.TXT=6000,5A21", "f:T.TXT")
                self.assertEqual(self.report(got), [
                    "a 0", "a 0", "f 1 0012", "f 1 0012",
                    "g 0 4300 0022", "t 0 5700 6000", "f 0 0000 6000"])
                self.assertEqual(os.getxattr(t / "H.TXT", "user.DOSATTRIB"), b"0x22")
                self.assertEqual(os.getxattr(t / "S.TXT", "user.DOSATTRIB"), b"0x4")
                self.assertEqual(os.stat(t / "T.TXT").st_mtime,
                                 calendar.timegm((2025, 1, 1, 12, 0, 0)))
                self.assertEqual(os.stat(t / "H.TXT").st_mtime, T0)

    def test_wildcards_in_a_folder_match_nothing(self):
        # In the folder's part: path not found, for a search too; in the
        # last part of a name to open or delete: file not found, and the
        # file stays.  A search pattern finds it.
        for read_only in (False, True):
            with self.subTest(read_only=read_only):
                t = self.tree(read_only, {"OUTBOUND/A.TXT": 0o644})
                got = self.calls(t, "f:OUT*\\A.TXT", "f:OUTBOUND\\A.*", "o:OUTBOUND\\A.*",
                                 "d:OUTBOUND\\A.?XT", "d:OUT?OUND\\A.TXT")
                self.assertEqual(self.report(got), [
                    "f 1 0003", "f 0 0000 " + got[1][-4:], "o 1 0002", "d 1 0002",
                    "d 1 0003"])
                self.assertTrue((t / "OUTBOUND" / "A.TXT").exists())

    def test_critical_errors(self):
        # A marked file that is there meets a critical error as it is
        # deleted: interrupt 24h gets AH=1Dh (a write to a folder, Retry
        # and Fail allowed), AL=2 (C:) and DI=0 (write-protected).  Its
        # answer: Fail, and Ignore, which is not allowed, fail the call
        # with 53h; Retry makes it again.  A marked name that is not there,
        # or a read-only one, gives its error before any critical error;
        # an unmarked file goes.  Where the program set no handler (the
        # system's would ask a question and wait) or its handler answers
        # Abort, the program ends there and the runner says why, 125.
        raised = "! 1D02 0000"
        crit = "c 0 2524 0000"
        asked = ("run dos: the deletion of C:\\F.TXT met a critical error while the INT 24h"
                 " vector was the system's: DOS would ask Abort, Retry, Fail? and wait for a"
                 " key (the program was ended there)")
        aborted = ("run dos: the program answered Abort to the critical error on C:\\F.TXT:"
                   " DOS ends it there, with a status that the watcher does not give")
        cases = [
            # (ops, status, lines, files left of F.TXT, G.TXT, R.TXT)
            (["c:=3", "d:F.TXT", "d:G.TXT", "d:NONE.TXT", "d:R.TXT"], 0,
             [crit, raised, "d 1 0053", "d 0", "d 1 0002", "d 1 0005"], ["F.TXT", "R.TXT"]),
            (["c:=1", "d:F.TXT"], 0, [crit, raised, raised, "d 1 0053"],
             ["F.TXT", "G.TXT", "R.TXT"]),
            (["c:=0", "d:F.TXT"], 0, [crit, raised, "d 1 0053"], ["F.TXT", "G.TXT", "R.TXT"]),
            (["d:F.TXT", "d:G.TXT"], 125, [asked], ["F.TXT", "G.TXT", "R.TXT"]),
            (["c:=2", "d:F.TXT", "d:G.TXT"], 125, [crit, raised, aborted],
             ["F.TXT", "G.TXT", "R.TXT"]),
        ]
        for ops, status, lines, left in cases:
            with self.subTest(ops=ops):
                t = self.tree(False, {"F.TXT": 0o644, "G.TXT": 0o644, "R.TXT": 0o444})
                got = self.calls(t, *ops, status=status,
                                 env={"UNFLAG_DOS_CRITICAL": "F.TXT none.txt R.TXT"})
                self.assertEqual(self.report(got), lines)
                self.assertEqual(sorted(os.listdir(t)), left)

    def test_the_trace_holds_the_programs_calls_only(self):
        # Not TRUEDOS.COM's own, nor those of the batch file's commands;
        # what an open gave and the handle that a close takes.
        t = self.tree(False, {"F.TXT": 0o644})
        trace = self.root / "trace"
        self.calls(t, "g:F.TXT", "a:F.TXT=1", "t:F.TXT=6000,5A21", "o:NONE.TXT", "f:F.TXT",
                   "f:NONE.TXT", trace=trace)
        self.assertEqual(trace.read_bytes().decode().splitlines(), [
            "21 1A00", "21 4300 F.TXT", "21 4067",
            "21 4301 F.TXT CX=0001", "21 4061",
            "21 3D00 F.TXT -> 0005", "21 5701 CX=6000 DX=5A21", "21 5700", "21 3E00 BX=0005",
            "21 4074", "21 3D00 NONE.TXT -> -", "21 406F", "21 4E66 F.TXT -> 0000", "21 4066",
            "21 4E66 NONE.TXT -> -", "21 4066", "21 4C00"])


if __name__ == "__main__":
    unittest.main()
