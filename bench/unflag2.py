"""What the bench times of the target unflag2 (bench/measure.py reads it):
unflag2, the OS/2 host build, next to the OS/2 system's own calls on the
same DOSCALLS on POSIX (flags_unflag2.cpp) and next to bare stat + unlink
(flags_posix.c), what Linux itself costs, in the host series, beside
UNFLAG2.EXE on the loader."""

import os

from workload import LIST, PROGRAM_ARGS, PROGRAMS, WORK

DOSCALLS_BASE = os.path.join(WORK, "posix", "flags_unflag2")
POSIX_BASE = os.path.join(WORK, "posix", "flags_posix")
# The bare baseline of unflag2: what Linux itself costs for a lookup and a
# delete.
BARE = "stat+unlink"

TITLE = ("1a. OS/2 host build: unflag2, against\n"
         "    DOSCALLS: DosFindFirst + DosFindClose + DosDelete per path, the OS/2\n"
         "              system's own calls on the same DOSCALLS on POSIX\n"
         "              (bench/flags_unflag2.cpp), and\n"
         "    stat+unlink: bare stat + unlink per path (bench/flags_posix.c), what\n"
         "              Linux itself costs")
SERIES = "host"
SEPARATOR = "/"
RUNS = [("unflag2", [PROGRAMS["unflag2"]] + PROGRAM_ARGS, None),
        ("DOSCALLS", [DOSCALLS_BASE, LIST], None),
        (BARE, [POSIX_BASE, LIST], None)]
BUILT = [(PROGRAMS["unflag2"], "the OS/2 host build"), (POSIX_BASE, "the baseline"),
         (DOSCALLS_BASE, "the DOSCALLS baseline")]
