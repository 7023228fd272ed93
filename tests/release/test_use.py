"""The archive in use: unpacked into a fresh folder, the program of
UNFLAG_TARGET (dos, os2, windows) runs in its own system through
scripts/run, and does what the same program of the build does on the same
files: the same bytes printed, the same status, the same files left.

The OS/2 program's loader is that of the build, also for the unpacked
program."""

import os
import sys
import tempfile
import unittest
import zipfile

from release_run import BUILD, ROOT, make_archive

sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402  (the banner, usage text and runner of the end-to-end tests)
from harness import BANNER, PROGRAM, T0, USAGE, kept  # noqa: E402

# The sample outbound as scripts/demo stamps it: line 1 crashed at T0.
STAMPS = {"OUTBOUND/139C0063.BSY": T0 + 600,           # another line, in session now
          "OUTBOUND/00010002.BSY": T0 - 86400,         # an address line 1 did not call
          "OUTBOUND/139C0034.OUT": T0 - 86400}         # mail
LEFT = ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/", "OUTBOUND.001/", "OUTBOUND/00010002.BSY",
        "OUTBOUND/139C0034.OUT", "OUTBOUND/139C0034.PNT/", "OUTBOUND/139C0063.BSY"]


def sample_tree():
    t = harness.Tree()
    for p in sorted((ROOT / "sample").rglob("*")):
        rel = p.relative_to(ROOT / "sample").as_posix()
        if p.is_file() and rel != "README":
            t.file(rel, p.read_bytes(), STAMPS.get(rel, T0))
    return t


def left(tree):
    """Every file left: name, contents and time stamp."""
    out = []
    for rel in tree.files():
        p = tree.path(rel)
        out.append((rel, None if rel.endswith("/") else (p.read_bytes(), p.stat().st_mtime)))
    return out


class Unpacked(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        scratch_dir = tempfile.TemporaryDirectory(prefix="unflag-unpacked-")
        cls.addClassCleanup(scratch_dir.cleanup)
        archive = make_archive(os.path.join(scratch_dir.name, "dist"))
        cls.unpacked = os.path.join(scratch_dir.name, "unpacked")
        os.mkdir(cls.unpacked)
        with zipfile.ZipFile(archive) as zf:
            zf.extractall(cls.unpacked)

    def run_both(self, tree_maker, *args):
        """Runs the unpacked program and the build's on two equal trees;
        gives (status, output, files left) after checking that both agree."""
        results = []
        for build in (self.unpacked, str(BUILD)):
            t = tree_maker()
            self.addCleanup(t.close)
            status, out = t.run(*args, tz="UTC", extra_env={"UNFLAG_BUILD": build})
            results.append((status, out, left(t)))
        self.assertEqual(results[0], results[1])
        return results[0]

    def test_the_unpacked_program_is_the_one_run(self):
        self.assertTrue(os.path.isfile(os.path.join(self.unpacked, PROGRAM)))
        os.rename(os.path.join(self.unpacked, PROGRAM), os.path.join(self.unpacked, "MOVED"))
        try:
            t = harness.Tree()
            self.addCleanup(t.close)
            with self.assertRaisesRegex(AssertionError, "runner failed"):
                t.run(extra_env={"UNFLAG_BUILD": self.unpacked})
        finally:
            os.rename(os.path.join(self.unpacked, "MOVED"), os.path.join(self.unpacked, PROGRAM))

    def test_sweeps_the_sample_outbound(self):
        status, out, files = self.run_both(sample_tree, "LINE1\\BUSY.1", "2", "OUTBOUND\\")
        self.assertEqual(out, BANNER + kept("OUTBOUND\\139C0063.BSY", "2:5020/99.0")
                         .replace("\n", "\r\n").encode())
        self.assertEqual(status, 1)
        self.assertEqual(sorted(f for f, _ in files), sorted(LEFT))

    def test_usage(self):
        status, out, files = self.run_both(harness.Tree)
        self.assertEqual((status, out, files), (6, BANNER + USAGE, []))


if __name__ == "__main__":
    unittest.main()
