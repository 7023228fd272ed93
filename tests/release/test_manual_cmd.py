"""SWEEPNT.CMD of the archive, as a Windows sysop sets it up: the unpacked
UNFLAGN.EXE in a directory on the PATH, and here the batch's C:\\T-MAIL in
a scratch folder.  Run by wine's cmd after a crash of each kind, with no
one at the keyboard: each run must end by itself (the runner's time limit
fails one that waits for a key) and leave the dated log that the manual
gives for its status."""

import os
import subprocess
import unittest

from manual_batch import (AKA, FLAG, SESSION, crashes, left_files, log_pattern, make_tmail,
                          scratch, unpack, with_mistake)
from harness import RUN, TARGET, windows_epoch


def winpath(p):
    return "Z:" + str(p).replace("/", "\\")


class SweepCmd(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # The banner and the runner's target are those of UNFLAGN.
        assert TARGET == "windows", "UNFLAG_TARGET is %s, not windows" % TARGET
        cls.unpacked, _ = unpack(cls, "UNFLAGN.EXE", "SWEEPNT.CMD")
        cls.cmd = (cls.unpacked / "SWEEPNT.CMD").read_bytes()

    def run_cmd(self, root, tmail, text, args=("1",), tz="UTC"):
        """Runs text as SWEEPNT.CMD 1 with its C:\\T-MAIL at tmail and TZ
        in its environment; gives the ERRORLEVEL that it leaves."""
        text = text.replace(b"C:\\T-MAIL", winpath(tmail).encode())
        (root / "SWEEPNT.CMD").write_bytes(text)
        env = dict(os.environ, TZ=tz, UNFLAG_BUILD=str(self.unpacked),
                   UNFLAG_WINDOWS_CMD=str(root / "SWEEPNT.CMD"), UNFLAG_WINE_TIMEOUT="60")
        # The keyboard: open, and no key ever comes.
        keys, never = os.pipe()
        try:
            p = subprocess.run([str(RUN), "windows", *args], env=env, stdin=keys,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=root,
                               timeout=300)
        finally:
            os.close(keys)
            os.close(never)
        if p.returncode == 125:
            raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))
        return p.returncode

    def test_each_status_takes_its_branch_and_goes_on(self):
        seen = set()
        for label, crash in crashes("windows"):
            with self.subTest(label):
                root = scratch(self)
                tmail = make_tmail(root, crash.files, crash.read_only)
                before = left_files(tmail)
                status = self.run_cmd(root, tmail, with_mistake(self.cmd, crash), crash.args)
                log = (root / "UNFLAG.LOG").read_bytes()
                want = log_pattern(crash, winpath(tmail), "UNFLAGN", "SWEEPNT.CMD", "windows",
                                   dated=True)
                self.assertTrue(want.fullmatch(log), log)
                self.assertEqual(left_files(tmail), [f for f in before if f not in crash.deleted])
                # No command of the batch after UNFLAGN's sets ERRORLEVEL.
                self.assertEqual(status, int(label.split(",")[0]))
                seen.add(status)
        self.assertEqual(seen, set(range(7)))

    def test_tz_set_at_the_top_turns_the_rule_off_for_utc_stamps(self):
        # The manual's setting for NTFS, which the file ships with: NTFS's
        # stamps are UTC as Linux's are under wine, and a flag 2 seconds
        # after its session flag across 2:00 on the first Sunday of April
        # (as UNFLAGN sees them) is deleted, even with TZ=CET-1CEST from
        # outside; with the file's SET TZ taken out, that TZ keeps it.
        session = windows_epoch("CET-1CEST", 2026, 4, 5, 1, 59, 58)
        set_tz = b"SETLOCAL\r\nREM NTFS keeps UTC stamps: no daylight rule (UNFLAG.DOC, 11).\r\n" \
                 b"SET TZ=CET-1\r\n"
        self.assertEqual(self.cmd.count(set_tz), 1)
        self.assertLess(self.cmd.index(set_tz), self.cmd.index(b"UNFLAGN "))
        for text, deleted in ((self.cmd, True), (self.cmd.replace(set_tz, b"SETLOCAL\r\n"), False)):
            with self.subTest(set_tz=deleted):
                root = scratch(self)
                tmail = make_tmail(root, {SESSION: (AKA[0], session), FLAG: (b"", session + 2)})
                self.assertEqual(self.run_cmd(root, tmail, text, tz="CET-1CEST"),
                                 0 if deleted else 1)
                self.assertEqual(left_files(tmail), [SESSION] if deleted else [SESSION, FLAG])


if __name__ == "__main__":
    unittest.main()
