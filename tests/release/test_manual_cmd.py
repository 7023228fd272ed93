"""The command file SWEEP.CMD of the manual, as a Windows sysop sets it up:
UNFLAGN in place of UNFLAG2, UNFLAGN.EXE in a directory on the PATH, and
here the manual's C:\\T-MAIL in a scratch folder.  Run by wine's cmd after
a crash of each kind, it must take the branch that the manual gives for
the status."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import sys

from release_run import BUILD, ROOT, make_archive

sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import T0, cant_delete, kept  # noqa: E402

BANNER = b"UNFLAGN - kill busy flags after crash. Version %s, public domain.\r\n\r\n"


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
        tmp = tempfile.TemporaryDirectory(prefix="unflag-release-")
        cls.addClassCleanup(tmp.cleanup)
        with zipfile.ZipFile(make_archive(Path(tmp.name) / "dist")) as zf:
            cls.lines = manual_cmd_file(zf.read("UNFLAG.DOC"))
            cls.version = zf.read("FILE_ID.DIZ").split()[1]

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
        env = dict(os.environ, WINEDEBUG="-all", WINEARCH="win32", TZ="UTC",
                   WINEDLLOVERRIDES="mscoree,mshtml=", WINEPATH=winpath(BUILD),
                   WINEPREFIX=os.environ.get("UNFLAG_WINEPREFIX") or os.path.join(
                       os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                       "unflag-wine"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # A key for every PAUSE.
        p = subprocess.run(["wine", "cmd", "/c", winpath(root / "SWEEP.CMD"), "1"], env=env,
                           input=b"\r\n" * 4, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           cwd=root, timeout=300)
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
                program = (BANNER % self.version) + (printed % names).replace("\n", "\r\n").encode()
                self.assertTrue(out.startswith(program), out)
                got = [line for line in out.decode("ascii").splitlines()
                       if line.startswith("SWEEP:")]
                self.assertEqual(got, [branch % names] if branch else [])


if __name__ == "__main__":
    unittest.main()
