"""What the bench times of the target os2 (bench/measure.py reads it):
UNFLAG2.EXE on the LX loader next to BASE2.EXE (flags_os2.cpp), an LX of
its own built as UNFLAG2.EXE is and started by the same loader, in the
host series, beside unflag2.  The loader takes the argument text as one
argument, as scripts/run os2 gives it."""

import os

from workload import BUILD, LIST, PROGRAM_ARGS, PROGRAMS, WORK

LOADER = os.path.join(BUILD, "lx_loader")
BASE = os.path.join(WORK, "os2", "BASE2.EXE")

TITLE = ("1b. OS/2: UNFLAG2.EXE on the LX loader, against\n"
         "    BASE2: DosFindFirst + DosFindClose + DosDelete per path, an LX of its\n"
         "           own built as UNFLAG2.EXE is (bench/flags_os2.cpp);\n"
         "    both started by build/lx_loader")
SERIES = "host"
SEPARATOR = "\\"
RUNS = [("UNFLAG2.EXE", [LOADER, PROGRAMS["os2"], " ".join(PROGRAM_ARGS)], None),
        ("BASE2", [LOADER, BASE, LIST], None)]
BUILT = [(PROGRAMS["os2"], "the OS/2 program"), (BASE, "the OS/2 baseline"),
         (LOADER, "the LX loader")]
