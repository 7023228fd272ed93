"""scripts/release as on a fresh clone: it configures a build folder of
its own, builds the three programs there and writes the same bytes as the
archive made from the programs of the project's build."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

from release_run import RELEASE, archive_name, make_archive


class FreshBuild(unittest.TestCase):

    def test_a_build_of_its_own_gives_the_same_archive(self):
        epoch = 1700000000
        with tempfile.TemporaryDirectory(prefix="unflag-fresh-") as tmp:
            build = Path(tmp) / "build"
            env = dict(os.environ, UNFLAG_BUILD=str(build), SOURCE_DATE_EPOCH=str(epoch))
            p = subprocess.run([str(RELEASE), "--out", str(Path(tmp) / "dist")], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               timeout=1200)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertTrue((build / "CMakeCache.txt").is_file())
            fresh = (Path(tmp) / "dist" / archive_name()).read_bytes()
            ours = make_archive(Path(tmp) / "ours", epoch).read_bytes()
        self.assertEqual(fresh, ours)


if __name__ == "__main__":
    unittest.main()
