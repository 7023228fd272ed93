"""The batch file of the archive for the system of UNFLAG_TARGET, and the
manual's check of the setup by hand, as a sysop uses them: the unpacked
program on the PATH and C:\\T-MAIL a scratch folder.  SWEEP.BAT runs in
DOSBox with the folder as drive C:, SWEEPNT.CMD under wine's cmd with no
one at the keyboard.  After a crash of each kind and each mistake in the
setup that the batch file can see, each run must end by itself (the
runner's time limit fails one that waits for a key) and leave the log
that the manual gives.  (SWEEP.CMD has no command processor here: its text
is checked against SWEEPNT.CMD's in test_archive.)"""

import collections
import os
import subprocess
import unittest

from manual_batch import (AKA, CRASHES, FLAG, SESSION, SET_TZ, crashes, left_files, log_pattern,
                          make_tmail, manual_block, scratch, unpack, with_mistake)
from harness import BANNER, RUN, TARGET, windows_epoch

# A system's batch file, its program and the archive's member of it, and
# whether the lines that the batch file writes itself begin with the date.
System = collections.namedtuple("System", "batch program member dated")
SYSTEMS = {
    "dos": System("SWEEP.BAT", "UNFLAG", "UNFLAG.COM", False),
    "windows": System("SWEEPNT.CMD", "UNFLAGN", "UNFLAGN.EXE", True),
}


def winpath(p):
    return "Z:" + str(p).replace("/", "\\")


class ManualBatch(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # The banner and the runner's target are those of the program.
        assert TARGET in SYSTEMS, "UNFLAG_TARGET is %s, not one of %s" % (TARGET, list(SYSTEMS))
        cls.system = SYSTEMS[TARGET]
        cls.unpacked, cls.manual = unpack(cls, cls.system.member, cls.system.batch, "SWEEP.BAT")
        cls.batch = (cls.unpacked / cls.system.batch).read_bytes()

    def tmail_name(self, tmail):
        """C:\\T-MAIL as the program sees the scratch folder tmail."""
        return "C:\\T-MAIL" if TARGET == "dos" else winpath(tmail)

    def place(self, root, name, text):
        """Writes the batch file text as root/name, its C:\\T-MAIL that of
        root."""
        text = text.replace(b"C:\\T-MAIL", self.tmail_name(root / "T-MAIL").encode())
        (root / name).write_bytes(text)

    def run_batch(self, root, name, text, args=("1",), loadfix=0, tz="UTC"):
        """Runs text as the batch file root/name with args, root the
        current directory (on DOS drive C:) and TZ in its environment,
        after LOADFIX has taken loadfix KB on DOS when that is not 0;
        gives the runner's status."""
        self.place(root, name, text)
        env = dict(os.environ, TZ=tz, UNFLAG_BUILD=str(self.unpacked))
        if TARGET == "dos":
            env["UNFLAG_DOS_BATCH"] = str(root / name)
            if loadfix:
                env["UNFLAG_DOS_LOADFIX"] = str(loadfix)
        else:
            env.update(UNFLAG_WINDOWS_CMD=str(root / name), UNFLAG_WINE_TIMEOUT="60")
        # The keyboard: open, and no key ever comes.
        keys, never = os.pipe()
        try:
            p = subprocess.run([str(RUN), TARGET, *args], env=env, stdin=keys, cwd=root,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        finally:
            os.close(keys)
            os.close(never)
        if p.returncode == 125:
            raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))
        return p.returncode

    def run_crash(self, crash):
        """The batch file with the crash's mistake, run after the crash:
        (its status, the log, the pattern that the log must match, the
        files it left, the files before)."""
        root = scratch(self)
        tmail = make_tmail(root, crash.files, crash.read_only)
        before = left_files(tmail)
        status = self.run_batch(root, self.system.batch, with_mistake(self.batch, crash),
                                crash.args, crash.loadfix)
        want = log_pattern(crash, self.tmail_name(tmail), self.system.program,
                           self.system.batch, TARGET, self.system.dated)
        return status, (root / "UNFLAG.LOG").read_bytes(), want, left_files(tmail), before

    def test_the_manual_prints_the_batch_file_of_dos(self):
        self.assertEqual(manual_block(self.manual, r"@ECHO OFF\n    REM SWEEP\.BAT .*"),
                         (self.unpacked / "SWEEP.BAT").read_bytes())

    def test_each_status_takes_its_branch_and_goes_on(self):
        statuses = set()
        for label, crash in crashes(TARGET):
            with self.subTest(label):
                status, log, want, left, before = self.run_crash(crash)
                self.assertTrue(want.fullmatch(log), log)
                self.assertEqual(left, [f for f in before if f not in crash.deleted])
                # A program that printed its banner did start.
                if isinstance(crash.printed, str):
                    self.assertNotIn(b"could not start", log)
                # SWEEP.BAT runs no command after UNFLAG's that sets
                # ERRORLEVEL; the .CMD files run FIND, TYPE and DEL.
                if TARGET == "dos":
                    self.assertEqual(status, crash.status or 0)
                statuses.add(crash.status)
        self.assertLessEqual(set(range(7)), statuses)

    def test_a_kept_flag_never_reads_as_a_failed_start(self):
        crash = CRASHES["another line's flag"]
        status, log, want, left, _ = self.run_crash(crash)
        self.assertTrue(want.fullmatch(log), log)
        self.assertIn(b"created by another line!", log)
        self.assertNotIn(b"could not start", log)
        self.assertNotIn(b"banner", log)
        self.assertIn(FLAG, left)

    def test_check_by_hand_tells_a_wrong_line(self):
        # Section 4: the sysop's session flag file and a flag of zone 2 and
        # of zone 3, swept through the batch file's own SET lines; a flag
        # that is left names the wrong line.
        block = manual_block(self.manual, r"ECHO AKA 2:9999/9999> .*")
        call = b"CALL SWEEP.BAT TRY -1\r\n"
        self.assertEqual(block.count(call), 1)
        own_call = call.replace(b"SWEEP.BAT", self.system.batch.encode())
        self.assertTrue(own_call.decode().strip() in " ".join(self.manual.split()),
                        "the manual does not name %s" % own_call)
        block = block.replace(call, own_call)
        main, other = "OUTBOUND/270F270F.BSY", "OUTBOUND.003/270F270E.BSY"
        wrong = {
            # the sysop's mistake in a SET line, the flags that stay
            None: [],
            b"SET SWEEPZ=1": [main],
            b"SET SWEEPZ=3": [main, other],
            b"SET SWEEPO=C:\\T-MAIL\\OUTBOUND/": [other],
            b"SET SWEEPO=C:\\T-MAIL\\OUTBOUNX": [main, other],
            b"SET SWEEPF=C:\\T-MAIL\\FLAGZ": [main, other],
        }
        for written, left in wrong.items():
            with self.subTest(written):
                batch = self.batch
                if written is not None:
                    # The setup's line, the first that sets the variable.
                    name = written.split(b"=")[0] + b"="
                    line = [l for l in batch.split(b"\r\n") if l.startswith(name)][0]
                    batch = batch.replace(line + b"\r\n", written + b"\r\n", 1)
                root = scratch(self)
                tmail = make_tmail(root, {})
                self.place(root, self.system.batch, batch)
                self.run_batch(root, "TRY" + self.system.batch[-4:], block, args=())
                self.assertEqual(left_files(tmail), sorted(left))
                if written is None:
                    # The log ends in the banner, with no SWEEP line after it.
                    self.assertTrue((root / "UNFLAG.LOG").read_bytes().endswith(BANNER))
                # The folder of zone 3 goes again once it is empty.
                self.assertEqual(sorted(p.name for p in tmail.iterdir()),
                                 ["FLAGS", "OUTBOUND"] + (["OUTBOUND.003"] if other in left else []))

    @unittest.skipUnless(TARGET == "dos", "SETLOCAL keeps the settings of the .CMD files")
    def test_sweep_bat_leaves_the_environment_as_it_found_it(self):
        for tz in ("EST5EDT", None):
            with self.subTest(tz=tz):
                root = scratch(self)
                make_tmail(root, {SESSION: AKA})
                self.place(root, "SWEEP.BAT", self.batch)
                # The sysop's own batch file, which CALLs SWEEP.BAT.
                mine = (b"@ECHO OFF\r\n" + (b"SET TZ=%s\r\n" % tz.encode() if tz else b"SET TZ=\r\n")
                        + b"CALL SWEEP.BAT 1\r\n"
                        b"ECHO [%TZ%][%SWEEPT%][%SWEEPF%][%SWEEPZ%][%SWEEPO%]> C:\\ENV.TXT\r\n")
                self.run_batch(root, "MINE.BAT", mine, args=())
                self.assertEqual((root / "ENV.TXT").read_bytes(),
                                 b"[%s][][][][]\r\n" % (tz or "").encode())

    @unittest.skipUnless(TARGET == "windows", "the rule that Windows takes from the system")
    def test_tz_set_among_the_set_lines_wins_over_the_one_outside(self):
        # NTFS's stamps are UTC as Linux's are under wine, and a flag 2
        # seconds after its session flag across 2:00 on the first Sunday of
        # April (as UNFLAGN sees them) is deleted, even with TZ=CET-1CEST
        # from outside; with the file's SET TZ taken out, that TZ keeps it.
        session = windows_epoch("CET-1CEST", 2026, 4, 5, 1, 59, 58)
        self.assertEqual(self.batch.count(SET_TZ), 1)
        self.assertLess(self.batch.index(SET_TZ), self.batch.index(b"UNFLAGN "))
        for text, deleted in ((self.batch, True), (self.batch.replace(SET_TZ, b""), False)):
            with self.subTest(set_tz=deleted):
                root = scratch(self)
                tmail = make_tmail(root, {SESSION: (AKA[0], session), FLAG: (b"", session + 2)})
                self.run_batch(root, self.system.batch, text, tz="CET-1CEST")
                self.assertEqual(left_files(tmail), [SESSION] if deleted else [SESSION, FLAG])


if __name__ == "__main__":
    unittest.main()
