"""The command file SWEEP.CMD of the manual, as a Windows sysop sets it up:
UNFLAGN in place of UNFLAG2, the unpacked UNFLAGN.EXE in a directory on the
PATH, and here the manual's C:\\T-MAIL in a scratch folder.  Run by wine's
cmd after a crash of each kind, it must take the branch that the manual
gives for the status."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

from release_run import ROOT, make_archive

sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import BANNER, RUN, T0, TARGET, cant_delete, kept, output  # noqa: E402


def manual_cmd_file(doc):
    """The indented block of the manual that starts with the REM of SWEEP.CMD."""
    text = doc.decode("ascii").replace("\r\n", "\n")
    m = re.search(r"(?m)^    @ECHO OFF\n    REM SWEEP\.CMD .*\n(?:    .*\n)+", text)
    return [line[4:] for line in m.group().splitlines()]


def winpath(p):
    return "Z:" + str(p).replace("/", "\\")


class SweepCmd(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # The banner and the runner's target are those of UNFLAGN.
        assert TARGET == "windows", "UNFLAG_TARGET is %s, not windows" % TARGET
        tmp = tempfile.TemporaryDirectory(prefix="unflag-release-")
        cls.addClassCleanup(tmp.cleanup)
        cls.unpacked = Path(tmp.name) / "unpacked"
        with zipfile.ZipFile(make_archive(Path(tmp.name) / "dist")) as zf:
            cls.lines = manual_cmd_file(zf.read("UNFLAG.DOC"))
            zf.extract("UNFLAGN.EXE", cls.unpacked)

    def run_cmd(self, files):
        """Sets up the scratch T-MAIL with files {path: (data, stamp, read_only)}
        and runs SWEEP.CMD 1; gives its standard output."""
        root = Path(tempfile.mkdtemp(prefix="unflag-cmd-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        tmail = root / "T-MAIL"
        (tmail / "FLAGS").mkdir(parents=True)
        (tmail / "OUTBOUND").mkdir()
        for rel, (data, when, read_only) in files.items():
            p = tmail / rel
            p.write_bytes(data)
            os.utime(p, (when, when))
            if read_only:
                p.chmod(0o444)
        text = "\r\n".join(self.lines) + "\r\n"
        text = text.replace("UNFLAG2", "UNFLAGN").replace("C:\\T-MAIL", winpath(tmail))
        (root / "SWEEP.CMD").write_bytes(text.encode("ascii"))
        env = dict(os.environ, TZ="UTC", UNFLAG_BUILD=str(self.unpacked),
                   UNFLAG_WINDOWS_CMD=str(root / "SWEEP.CMD"))
        # A key for every PAUSE.
        p = subprocess.run([str(RUN), "windows", "1"], env=env, input=b"\r\n" * 4,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=root, timeout=300)
        if p.returncode == 125:
            raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))
        return p.stdout, winpath(tmail)

    def test_each_status_takes_its_branch(self):
        cases = [
            # status, files, what UNFLAGN prints after its banner, the branch's line
            (0, {"FLAGS/BUSY.1": (b"AKA 2:100/200\r\n", T0, False),
                 "OUTBOUND/006400C8.BSY": (b"", T0, False)}, "", None),
            (1, {"FLAGS/BUSY.1": (b"AKA 2:100/200\r\n", T0, False),
                 "OUTBOUND/006400C8.BSY": (b"", T0 + 600, False)},
             kept("%(o)s\\006400C8.BSY", "2:100/200.0"), None),
            (2, {"FLAGS/BUSY.1": (b"AKA 2:100/200\r\n", T0, False),
                 "OUTBOUND/006400C8.BSY": (b"", T0, True)},
             cant_delete("%(o)s\\006400C8.BSY", "2:100/200.0"),
             "SWEEP: delete the flag named above by hand."),
            (3, {"FLAGS/BUSY.1": (b"AKA 2:100/200@fidonet\r\n", T0, False)},
             "Address 2:100/200@fidonet has illegal format.\n",
             "SWEEP: a malformed AKA line in %(t)s\\FLAGS\\BUSY.1."),
            (4, {}, "", None),
        ]
        for status, files, printed, branch in cases:
            with self.subTest(status=status):
                out, tmail = self.run_cmd(files)
                names = {"o": tmail + "\\OUTBOUND", "t": tmail}
                program = BANNER + output(printed % names)
                self.assertTrue(out.startswith(program), out)
                got = [line for line in out.decode("ascii").splitlines()
                       if line.startswith("SWEEP:")]
                self.assertEqual(got, [branch % names] if branch else [])


if __name__ == "__main__":
    unittest.main()
