"""Helpers of the release tests: scripts/release run into a scratch
directory on the programs of the build, and the facts the archive must
show, taken from where the project keeps them."""

import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import VERSION  # noqa: E402  (as sweep/version.h holds it)
RELEASE = ROOT / "scripts" / "release"
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build").resolve()

MEMBERS = ["FILE_ID.DIZ", "UNFLAG.DOC", "UNFLAG.COM", "UNFLAG2.EXE", "UNFLAGN.EXE",
           "SWEEP.BAT", "SWEEP.CMD", "SWEEPNT.CMD"]


def archive_name():
    return "UNFLAG" + VERSION.replace(".", "") + ".ZIP"


def commit_epoch():
    return int(subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct"],
                              check=True, stdout=subprocess.PIPE, text=True).stdout)


def make_archive(out_dir, epoch=None, build=BUILD):
    """Runs scripts/release on the programs in build into out_dir; gives the
    archive's path.  epoch None: SOURCE_DATE_EPOCH unset, so the commit's
    date counts."""
    env = dict(os.environ, UNFLAG_BUILD=str(build))
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    p = subprocess.run([str(RELEASE), "--no-build", "--out", str(out_dir)], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                       timeout=300)
    if p.returncode != 0:
        raise AssertionError("scripts/release failed (%d): %s" % (p.returncode, p.stderr))
    path = Path(out_dir) / archive_name()
    if p.stdout.strip() != str(path):
        raise AssertionError("scripts/release printed %r, not %s" % (p.stdout, path))
    return path
