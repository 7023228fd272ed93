"""SWEEP.BAT of the archive, and the manual's check of the event's line by
hand, as a DOS sysop uses them: the unpacked UNFLAG.COM on the PATH, and
C:\\T-MAIL a scratch folder that DOSBox sees as drive C:.  Run in DOSBox
as shipped, after a crash of each kind: each run must end by itself (the
runner's time limit fails one that waits for a key) and leave the log
that the manual gives for its status."""

import os
import subprocess
import unittest

from manual_batch import (crashes, left_files, log_pattern, make_tmail, manual_block, scratch,
                          unpack, with_mistake)
from harness import RUN, TARGET


class SweepBat(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # The banner and the runner's target are those of UNFLAG.
        assert TARGET == "dos", "UNFLAG_TARGET is %s, not dos" % TARGET
        cls.unpacked, cls.manual = unpack(cls, "UNFLAG.COM", "SWEEP.BAT")
        cls.bat = (cls.unpacked / "SWEEP.BAT").read_bytes()

    def run_batch(self, root, name, text, *args, loadfix=0):
        """Runs the batch file text as root/name in DOSBox with root as C:,
        after LOADFIX has taken loadfix KB when that is not 0; gives the
        ERRORLEVEL that it leaves."""
        (root / name).write_bytes(text)
        env = dict(os.environ, TZ="UTC", UNFLAG_BUILD=str(self.unpacked),
                   UNFLAG_DOS_BATCH=str(root / name))
        if loadfix:
            env["UNFLAG_DOS_LOADFIX"] = str(loadfix)
        p = subprocess.run([str(RUN), "dos", *args], env=env, cwd=root,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if p.returncode == 125:
            raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))
        return p.returncode

    def test_the_manual_prints_the_batch_file_of_the_archive(self):
        self.assertEqual(manual_block(self.manual, r"@ECHO OFF\n    REM SWEEP\.BAT .*"), self.bat)

    def test_each_status_takes_its_branch_and_goes_on(self):
        seen = set()
        for label, crash in crashes("dos"):
            with self.subTest(label):
                root = scratch(self)
                tmail = make_tmail(root, crash.files, crash.read_only)
                before = left_files(tmail)
                status = self.run_batch(root, "SWEEP.BAT", with_mistake(self.bat, crash),
                                        *crash.args, loadfix=crash.loadfix)
                log = (root / "UNFLAG.LOG").read_bytes()
                want = log_pattern(crash, "C:\\T-MAIL", "UNFLAG", "SWEEP.BAT", "dos",
                                   dated=False)
                self.assertTrue(want.fullmatch(log), log)
                self.assertEqual(left_files(tmail), [f for f in before if f not in crash.deleted])
                # No command of the batch after UNFLAG's sets ERRORLEVEL.
                self.assertEqual(status, int(label.split(",")[0]))
                seen.add(status)
        self.assertEqual(seen, set(range(7)))

    def test_check_by_hand_tells_a_wrong_line(self):
        block = manual_block(self.manual, r"ECHO AKA 2:9999/9999 > .*")
        line = b"UNFLAG C:\\T-MAIL\\FLAGS\\BUSY.TRY 2 C:\\T-MAIL\\OUTBOUND -1"
        self.assertIn(line, block)
        flag = "OUTBOUND/270F270F.BSY"
        cases = [
            # the event's line as tried, its ERRORLEVEL, the files left
            (line, 0, []),
            (line.replace(b" 2 ", b" 1 "), 0, [flag]),
            (line.replace(b"\\OUTBOUND", b"\\OUTBOUNX"), 0, [flag]),
            (line.replace(b"BUSY.TRY", b"BUSY.TYR"), 4, [flag]),
        ]
        for tried, status, left in cases:
            with self.subTest(tried.decode()):
                root = scratch(self)
                tmail = make_tmail(root, {})
                self.assertEqual(self.run_batch(root, "TRY.BAT", block.replace(line, tried)),
                                 status)
                self.assertEqual(left_files(tmail), left)


if __name__ == "__main__":
    unittest.main()
