"""What the bench times of the target windows (bench/measure.py reads
it): UNFLAGN.EXE under wine next to BASEN.EXE (flags_windows.cpp).
scripts/run windows starts $UNFLAG_BUILD/$UNFLAG_PROGRAM: the very same
runner and its LAUNCH.EXE under wine start the baseline as they start the
program."""

import os

from workload import BUILD, LIST, MS, PROGRAM_ARGS, PROGRAMS, RUNNER, WORK, runner_vars

BASE_DIR = os.path.join(WORK, "windows")
BASE = os.path.join(BASE_DIR, "BASEN.EXE")

TITLE = ("1c. Windows: UNFLAGN.EXE under wine, against\n"
         "    BASEN: FindFirstFileA + FindClose + DeleteFileA per path "
         "(bench/flags_windows.cpp);\n"
         "    both started by scripts/run windows (the runner's LAUNCH.EXE under wine)")
# A wine run costs some 0.4 s of start-up and twenty times the host's time
# per flag, so its series is taken at fewer flags, enough for a second of
# flags above the start-up, and holds more rounds for its time: its N, its
# M and the seconds that it may take.
SERIES = "windows"
SERIES_RUNS = ((10, 1000), MS, 150)
SEPARATOR = "\\"
RUNS = [("UNFLAGN.EXE", [RUNNER, "windows"] + PROGRAM_ARGS, runner_vars(BUILD)),
        ("BASEN", [RUNNER, "windows", LIST], runner_vars(BASE_DIR, "BASEN.EXE"))]
BUILT = [(PROGRAMS["windows"], "the Windows program"), (BASE, "the Windows baseline")]
