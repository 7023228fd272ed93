"""OS/2 as the end-to-end tests know it (tests/e2e/: harness.py and the
call check, calls.py), on both OS/2 targets: the DOSCALLS that the program
may make and the part that each plays in the trace, how the program cuts
its argument text, and how the OS/2 runners name files, hand over
variables and hold a file open."""

# The calls that the program may make, and the trace's word for each part
# that an operation plays.
CALLS = dict(
    allowed={"DosOpen", "DosRead", "DosWrite", "DosClose", "DosQueryHType",
             "DosQueryFileInfo", "DosFindFirst", "DosFindClose", "DosDelete",
             "DosQueryModuleName", "DosExit"},
    open="DosOpen", read="DosRead", close="DosClose",
    write="DosWrite", find="DosFindFirst", delete="DosDelete", exit="DosExit",
    device="DosQueryHType", before_open=(), after_open="DosQueryHType",
    before_find=(), after_find=(), find_close="DosFindClose", find_next=None,
    critical=None, critical_what=None, file_time="DosQueryFileInfo",
    gives=("DosOpen", "DosFindFirst"), takes=("DosClose", "DosFindClose"),
    start_child=None)

# What an open must be given, field by field: the field's name, its place
# among the words behind the name, and its value.
OPEN_FIELDS = [("size", 0, "00000000"), ("attribute", 1, "00000000"),
               ("open flags", 2, "0001"), ("open mode", 3, "00000040"),
               ("EA buffer", 4, "00000000")]

# The words behind a call's name in its trace line, after the name it takes.
TAIL = {"DosOpen": 5, "DosFindFirst": 1}

# How the program cuts its argument text (platform/args.h): blanks, and
# quotes that join text.
ARGUMENTS = dict(blanks=" \t", quotes="join")


def drives(here, env):
    """The drives that the runners map, each as (its root, its current
    folder): C: is the Linux root or OS2LINUX_DRIVE_C, each other
    OS2LINUX_DRIVE_x a drive whose current folder is its root."""
    out = {k[-1]: (v, v) for k, v in env.items()
           if k.startswith("OS2LINUX_DRIVE_") and len(k) == 16 and v and k[-1] != "C"}
    out["C"] = (env.get("OS2LINUX_DRIVE_C", "/"), here)
    return out


def holder(path, run, build):
    """The command that holds the file open that path names, for reading,
    all that the DOSCALLS on POSIX open a file for, through those DOSCALLS
    (os2_hold_open), and makes the marker file HELD meanwhile."""
    return [str(build / "os2_hold_open"), path, "HELD"], None
