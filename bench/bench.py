#!/usr/bin/env python3
"""The bench: prints what a run of UNFLAG costs, as plain figures.
scripts/bench starts it.  The figures, in the order of the report:

1. Run time of each program next to its baselines, keyed as the runner's
   targets (scripts/run): unflag2 (the OS/2 program, host build), os2
   (UNFLAG2.EXE on the LX loader), windows (UNFLAGN.EXE under wine) and
   dos (UNFLAG.COM in DOSBox), for a session flag file of N AKA lines
   against an outbound of 2N stale flags (a .BSY and a .CSY per address,
   every one found and deleted) plus M unrelated files (unflag2 and
   UNFLAG2.EXE at N up to 10,000 and M up to 20,000; UNFLAGN.EXE, whose
   runs are slower by far, at N up to 1,000; UNFLAG.COM, in a DOSBox that
   reads the outbound again after each deletion, at N up to 500 and M up
   to 1,000: bench/dos.py says why).  A baseline does nothing but look up
   and delete the same 2N paths with the system's own calls:
   bench/flags_unflag2.cpp (on the same DOSCALLS on POSIX) next to
   unflag2, and bench/flags_posix.c (bare stat and unlink: what Linux
   itself costs, the bare baseline); bench/flags_os2.cpp (an LX built like
   UNFLAG2.EXE, on the same loader) next to UNFLAG2.EXE;
   bench/flags_windows.cpp next to UNFLAGN.EXE; bench/flags_dos.cpp (a
   .COM built like UNFLAG.COM, on the same runner and watcher) next to
   UNFLAG.COM; all built by the project's build with UNFLAG_BENCH on
   (bench/bench.cmake).  What is timed of each target, its baselines and
   their build are its own files, bench/<target>.py and .cmake, for each
   target of targets/targets.txt that has them.  The runs come in
   rounds, as many as each series' time allows: a round takes every run
   once, every other round backwards, so that a program and its baseline
   take turns going first and meet the same load.  A ratio is the median
   of the rounds' ratios, with its interval (ratios.py).  Then the cost of
   a flag on the loader against unflag2's, from the same rounds, and the
   start-up of each on an empty session flag file; and the INT 21h calls
   a flag of UNFLAG.COM and of its baseline (the DOS runner's trace).
2. System calls of unflag2 per flag (strace -f -c) next to the bare
   baseline's and to the calls that the work needs (report.py), the
   DOSCALLS it makes per flag (gdb, when installed), and the read() sizes
   of the session flag file.
3. The sizes of UNFLAG.COM, UNFLAG2.EXE and UNFLAGN.EXE.
4. Peak memory of unflag2 at N = 10,000 and N = 10, next to the bare
   baseline's at N = 10,000 (bench/peak_rss.c).
Then each goal next to its figure: met, NOT MET, or for a ratio whose
interval holds the goal, unclear (noisy) with the pairs that would settle
it.

It works in three steps: build() makes the programs and the helpers,
measure() (measure.py) runs everything on the outbound of workload.py and
returns the figures, report() (report.py) prints them and judges each
goal.  It asserts nothing about the figures.  It stops with status 1
when a program or a tool is missing, and when a run did not leave exactly
the unrelated files behind, since its time would then measure something
else.
"""

import os
import time

from measure import build, check_built, check_tools, drop_runner_variables, measure
from report import report
from workload import RUN_DIR


def main():
    drop_runner_variables()
    check_tools()
    build()
    check_built()
    os.makedirs(RUN_DIR, exist_ok=True)
    started = time.perf_counter()
    figures = measure()
    report(figures, time.perf_counter() - started)


if __name__ == "__main__":
    main()
