"""The command file SWEEP.CMD of the manual, as a Windows sysop sets it up:
the unpacked UNFLAGN.EXE in a directory on the PATH, and here the manual's
C:\\T-MAIL in a scratch folder.  Run by wine's cmd after a crash of each
kind, with no one at the keyboard: each run must end by itself (the
runner's time limit fails one that waits for a key) and leave the dated
log that the manual gives for its status."""

import os
import subprocess
import unittest

from manual_batch import crashes, left_files, log_pattern, make_tmail, manual_block, scratch, unpack
from harness import RUN, TARGET


def winpath(p):
    return "Z:" + str(p).replace("/", "\\")


class SweepCmd(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # The banner and the runner's target are those of UNFLAGN.
        assert TARGET == "windows", "UNFLAG_TARGET is %s, not windows" % TARGET
        cls.unpacked, manual = unpack(cls, "UNFLAGN.EXE")
        cls.cmd = manual_block(manual, r"@ECHO OFF\n    REM SWEEP\.CMD .*")

    def run_cmd(self, root, tmail):
        """Runs SWEEP.CMD 1 with the manual's C:\\T-MAIL at tmail."""
        text = self.cmd.replace(b"C:\\T-MAIL", winpath(tmail).encode())
        (root / "SWEEP.CMD").write_bytes(text)
        env = dict(os.environ, TZ="UTC", UNFLAG_BUILD=str(self.unpacked),
                   UNFLAG_WINDOWS_CMD=str(root / "SWEEP.CMD"), UNFLAG_WINE_TIMEOUT="60")
        # The keyboard: open, and no key ever comes.
        keys, never = os.pipe()
        try:
            p = subprocess.run([str(RUN), "windows", "1"], env=env, stdin=keys,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=root,
                               timeout=300)
        finally:
            os.close(keys)
            os.close(never)
        if p.returncode == 125:
            raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))

    def test_each_status_takes_its_branch_and_goes_on(self):
        for label, (files, read_only, printed, branch, deleted) in crashes("windows"):
            with self.subTest(label):
                root = scratch(self)
                tmail = make_tmail(root, files, read_only)
                before = left_files(tmail)
                self.run_cmd(root, tmail)
                log = (root / "UNFLAG.LOG").read_bytes()
                want = log_pattern(printed % {"t": winpath(tmail)}, branch, dated=True)
                self.assertTrue(want.fullmatch(log), log)
                self.assertEqual(left_files(tmail), [f for f in before if f not in deleted])


if __name__ == "__main__":
    unittest.main()
