"""What the bench times of the target dos (bench/measure.py reads it):
UNFLAG.COM in DOSBox next to BASE.COM (flags_dos.cpp), a .COM file below
the build that scripts/run dos starts as it starts UNFLAG.COM (told the
file by UNFLAG_PROGRAM), under the same watcher."""

import os

from workload import BUILD, LIST, PROGRAM_ARGS, PROGRAMS, RUNNER, runner_vars

BASE_NAME = "bench/dos/BASE.COM"
BASE = os.path.join(BUILD, BASE_NAME)

TITLE = ("1d. DOS: UNFLAG.COM in DOSBox, against\n"
         "    BASE: AH=4Eh + AH=41h per path, a .COM of its own built as UNFLAG.COM is\n"
         "          (bench/flags_dos.cpp);\n"
         "    both started by scripts/run dos (DOSBox and its watcher TRUEDOS.COM).\n"
         "    A run's time holds, for both alike, the runner's start-up and end (DOSBox,\n"
         "    the look at the tree before the run and the checks after), the watcher's\n"
         "    log line for each call, and what DOSBox spends on the folder at each\n"
         "    deletion, which grows as the square of its entries (bench/dos.py).\n"
         "    Nothing is taken out of a ratio of runs: the start-up's part below says\n"
         "    how much of a run it is, and a flag's cost below is the cost without it")
# A DOSBox run costs some 0.75 s of start-up (DOSBox, the watcher, the
# runner's look at the tree before and its checks after), and a flag some
# 1.2 ms of the system's own calls (AH=4Eh and AH=41h, each logged by the
# watcher), plus what DOSBox spends on the folder: a search walks its
# listing (0.5 us an entry), and a deletion costs some 1 ns times the
# square of the folder's entries (4 ms at 2,000 entries, 0.43 s at 20,000,
# where 20 flags take 9 s).  A program's own cost of a flag weighs most
# in a run where the start-up and that square together weigh least: where
# the start-up is twice the square's part, at N = 500 (1,000 flags; the
# start-up is then a third of a run, the square a sixth).  Past it DOSBox
# measures mostly itself, and a ratio of runs tends to 1 whatever the
# program does.  1,000 flags and 1,000 other files are 2,000 entries, a
# folder of 64 KB: more AKAs than a DOS system carries, and far within
# the 65,536 entries of a FAT folder.  A round takes some 20 s.  Its
# series: its N, its M and the seconds that it may take.
SERIES = "dos"
SERIES_RUNS = ((10, 500), (0, 1000), 170)
SEPARATOR = "\\"
RUNS = [("UNFLAG.COM", [RUNNER, "dos"] + PROGRAM_ARGS, runner_vars(BUILD)),
        ("BASE", [RUNNER, "dos", LIST], runner_vars(BUILD, BASE_NAME))]
BUILT = [(PROGRAMS["dos"], "the DOS program"), (BASE, "the DOS baseline")]
# Its runner's start-up is a large part of even the largest run: its cost
# of a flag, the start-up taken out, is judged too.
FLAG_GOAL = True
