"""DOS as the end-to-end tests know it (tests/e2e/: harness.py and the
call check, calls.py): the calls that UNFLAG.COM may make and the part
that each plays in the watcher's trace, how the program cuts its command
tail, and how the DOS runner names files, hands over variables and starts
a test's program.  The trace's lines are "21 XXXX" (AX as passed) and
what stands behind (README.md, "The calls each program makes")."""

# The calls that the program may make (the README names each one beyond
# the system's plain file, console and exit calls), and the trace's word
# for each part that an operation plays.  A word of two hex digits is AH
# alone, of four the whole AX.
CALLS = dict(
    allowed={"21 3D00", "21 3F", "21 40", "21 3E", "21 4400", "21 4300", "21 5700",
             "21 2F", "21 1A", "21 4E", "21 41", "21 2524", "21 54", "21 4C",
             "21 30", "21 47"},
    open="21 3D", read="21 3F", close="21 3E", write="21 40",
    find="21 4E", delete="21 41", exit="21 4C", device="21 4400",
    before_open=("21 4300",), after_open="21 4400",
    before_find=("21 2F", "21 1A"), after_find=("21 1A",), find_close=None, find_next=None,
    critical="21 2524", critical_what="the INT 24h vector", file_time="21 5700",
    gives=("21 3D", "21 3C", "21 5B", "21 6C", "21 4E"), takes=("21 3E",),
    # A test's program that starts UNFLAG.COM as its child (EXEC).
    start_child="21 4B")

# What an open must be given, field by field: the field's name, where it
# stands (here the word's AX), and its value.
OPEN_FIELDS = [("AX (read access, compatibility sharing)", lambda call: call.word[3:], "3D00")]

# The words behind a call's name in its trace line: none.
TAIL = {}

# How the program cuts its command tail (platform/args.h): blanks, and a
# quote that ends the word before it and makes no argument of its own.
ARGUMENTS = dict(blanks=" \t\r", quotes="split")

# A test's program of the DOS runner (UNFLAG_PROGRAM) starts UNFLAG.COM as
# its child, its own first argument the program's path.
HELPERS_START_THE_PROGRAM = True


def split(line):
    """The word of a trace line ("21 XXXX") and what stands behind it."""
    return line[:7], line[8:]


def matches(word, listed):
    """Whether the call of word is the one listed: by AH or by AX."""
    return word.startswith(listed)


def taken(rest):
    """The handle that a close takes, from what stands behind its word."""
    return rest[3:] if rest.startswith("BX=") else rest


def kept_line(line):
    """A trace line as UNFLAG_KEEP_TRACES keeps it: AL of a call that takes
    AH alone is whatever the register held."""
    ah_only = {w for w in CALLS["allowed"] if len(w) == 5}
    return line[:5] + ".." + line[7:] if line[:5] in ah_only and len(line) >= 7 else line


def drives(here, env):
    """The drives that the runner maps, each as (its root, its current
    folder): C: is the folder that the program runs in."""
    return {"C": (str(here), here)}


def hand_over(env, variables):
    """Puts variables of the program's own environment into the runner's
    environment env: set at the DOS prompt (UNFLAG_DOS_SET)."""
    env["UNFLAG_DOS_SET"] = " ".join("%s=%s" % kv for kv in variables.items())
