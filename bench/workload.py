"""Where the bench works and what every run is given: the session flag file
of N AKA lines, an outbound of its 2N stale flags plus M unrelated files,
the baselines' list of the flags' paths, and what scripts/run is told.

The build is $UNFLAG_BUILD (default build/ at the project root); the
baselines and the outbound are in $UNFLAG_BUILD/bench.  Each target's
program is the one that the table of targets (targets/targets.txt) names.
"""

import os
import shutil
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get("UNFLAG_BUILD", os.path.join(ROOT, "build")))
WORK = os.path.join(BUILD, "bench")
RUN_DIR = os.path.join(WORK, "run")
RUNNER = os.path.join(ROOT, "scripts", "run")

sys.path.insert(0, os.path.join(ROOT, "targets"))
import targets  # noqa: E402  (the table of targets)

# Each target's program in the build, by its key.
PROGRAMS = {t.key: os.path.join(BUILD, t.program) for t in targets.targets()}

SESSION = "BUSY.1"
OUTBOUND = "OUTBOUND"
LIST = "FLAGS.LST"
ZONE = 2
PROGRAM_ARGS = [SESSION, str(ZONE), OUTBOUND]
# The N (AKA lines) and M (unrelated files) of the host's runs; a target
# whose runs are slower by far takes fewer (its own bench/<target>.py).
NS = (10, 1000, 10000)
MS = (0, 20000)
# Every flag and the session flag carry this one stamp, so every flag is the
# crashed line's own and is deleted.  A winter noon: no clock change near.
STAMP = time.mktime((2024, 1, 15, 12, 0, 0, 0, 0, -1))


def runner_vars(build, program=None):
    """What a run by scripts/run is told: the build, and the file in it to
    run instead of the runner's program."""
    env = {"UNFLAG_BUILD": build}
    if program:
        env["UNFLAG_PROGRAM"] = program
    return env


def die(msg):
    print("bench: " + msg, file=sys.stderr)
    sys.exit(1)


def address(i):
    """The i-th AKA: distinct net/node pairs in the default zone."""
    return 100 + i // 200, 1 + i % 200


def flag_names(n):
    names = []
    for i in range(n):
        net, node = address(i)
        base = f"{net:04X}{node:04X}"
        names += [base + ".BSY", base + ".CSY"]
    return names


def touch(path, stamp=None):
    os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    if stamp is not None:
        os.utime(path, (stamp, stamp))


class Outbound:
    """A run directory per M in RUN_DIR, set up for one run after another, so
    that runs at either M can take turns.  The m unrelated files of a
    directory are made once; every run has been seen to leave them and
    nothing else, and making 20,000 files each time would take longer than
    the runs."""

    def __init__(self):
        self.ready = set()      # the M whose directory holds its unrelated files

    @staticmethod
    def dir(m):
        return os.path.join(RUN_DIR, f"M{m}")

    def make(self, n, m, sep):
        """The directory for M=m, returned, with the session flag file of n
        AKA lines, an outbound of its 2n flags and m unrelated files, and
        the baselines' list of the flags' paths with the separator sep."""
        cwd = self.dir(m)
        out = os.path.join(cwd, OUTBOUND)
        if m not in self.ready:
            if os.path.isdir(out):
                shutil.rmtree(out)
            os.makedirs(out)
            for j in range(m):
                touch(os.path.join(out, f"{0x10000000 + j:08X}.OUT"))
            self.ready.add(m)
        names = flag_names(n)
        for name in names:
            touch(os.path.join(out, name), STAMP)
        session = os.path.join(cwd, SESSION)
        with open(session, "wb") as f:
            for i in range(n):
                net, node = address(i)
                f.write(f"AKA {ZONE}:{net}/{node}\r\n".encode())
        os.utime(session, (STAMP, STAMP))
        with open(os.path.join(cwd, LIST), "wb") as f:
            f.write("".join(OUTBOUND + sep + name + "\r\n" for name in names).encode())
        return cwd

    def check_left(self, what, n, m, status):
        """Stops unless the run ended well and left the m unrelated files only."""
        left = len(os.listdir(os.path.join(self.dir(m), OUTBOUND))) - m
        if status != 0 or left != 0:
            self.ready.discard(m)
            die(f"{what} at N={n}, M={m}: exit status {status}, {left} files too many "
                f"left in the outbound; its figures would measure something else")
