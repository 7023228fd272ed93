"""The bench's measurements: the run times of each program next to its
baselines, the system calls and DOSCALLS of unflag2, the read() sizes of
the session flag file, the programs' sizes and unflag2's peak memory next
to the bare baseline's.
measure() runs everything and returns the figures; it judges nothing.
It stops with status 1 when a run did not leave exactly the unrelated
files behind, since its time would then measure something else.
"""

import os
import re
import shutil
import statistics
import subprocess
import time

from workload import (BUILD, LIST, MS, NS, OUTBOUND, PROGRAM_ARGS, PROGRAMS, ROOT, SESSION, WORK,
                      ZONE, Outbound, die, flag_names, targets)

PEAK_RSS = os.path.join(WORK, "posix", "peak_rss")
LINUX_CALL = os.path.join(WORK, "posix", "linux_call")


def timed_targets():
    """What the bench times of each target that has a file bench/<key>.py,
    in the order of the report (its TITLE begins with its place, "1a."):
    TITLE, its part of the report; SERIES, the name of the series of
    rounds that it is timed in (SERIES_RUNS, its N, M and seconds, when
    the series is its own); SEPARATOR, of the paths in the baselines'
    list; RUNS, the runs to time, the program first, then the baseline
    its goals are judged by, then any other: (name, command, variables
    set for it); BUILT, the files that it runs, each with what it is; and
    FLAG_GOAL, whether its cost of a flag is judged too."""
    here, out = os.path.dirname(os.path.abspath(__file__)), {}
    for t in targets.targets():
        path = os.path.join(here, t.key + ".py")
        if os.path.isfile(path):
            out[t.key] = targets.own_file("bench_" + t.key, path)
    return dict(sorted(out.items(), key=lambda kv: kv[1].TITLE))


TIMED = timed_targets()
# Per target, in the order of the report: its series, the separator of
# the baselines' list, its runs.
SYSTEMS = {key: (m.SERIES, m.SEPARATOR, m.RUNS) for key, m in TIMED.items()}
# The series of rounds, each timed on its own: its N, its M and the seconds
# that it may take.  The host series holds unflag2 and UNFLAG2.EXE with
# their baselines, so that a flag's cost on the loader is set against
# unflag2's within each round.
SERIES = {"host": (NS, MS, 130),
          **{m.SERIES: m.SERIES_RUNS for m in TIMED.values() if hasattr(m, "SERIES_RUNS")}}
# The programs and baselines that measure() names on their own.
UNFLAG2, UNFLAG2_EXE = PROGRAMS["unflag2"], PROGRAMS["os2"]
UNFLAGN, UNFLAG_COM = PROGRAMS["windows"], PROGRAMS["dos"]
POSIX_BASE, UNFLAG2_BASE, BARE = (TIMED["unflag2"].POSIX_BASE, TIMED["unflag2"].DOSCALLS_BASE,
                                  TIMED["unflag2"].BARE)
LOADER = TIMED["os2"].LOADER
# The rounds that a series takes at least, so that the interval of a
# median has order statistics to stand on.
LEAST_ROUNDS = 9
STARTUP_REPS = 31
EMPTY = "EMPTY.1"       # a session flag file without a line
STRACE_N, STRACE_SMALL_N = 1000, 10
MEMORY_REPS = 5


def check_tools():
    """Stops unless every tool that the bench runs is installed."""
    for name, package in (("cmake", "cmake"), ("gcc", "gcc"),
                          ("i686-w64-mingw32-gcc", "gcc-mingw-w64-i686"),
                          ("wine", "wine wine32:i386"), ("strace", "strace"),
                          ("dosbox", "dosbox")):
        if not shutil.which(name):
            die(f"{name} is not installed (apt-get install {package})")


def check_built():
    """Stops unless the build made every program and helper that the bench
    runs."""
    for path, what in ([built for m in TIMED.values() for built in m.BUILT]
                       + [(PEAK_RSS, "peak_rss"), (LINUX_CALL, "linux_call")]):
        if not os.path.isfile(path):
            die(f"{what} {path} is missing after the build")


def build():
    """The programs and the helpers, by the project's own build with the
    benchmark's helpers switched on."""
    for cmd in (["cmake", "-S", ROOT, "-B", BUILD, "-DUNFLAG_BENCH=ON"],
                ["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 1)]):
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            die("cannot build: " + " ".join(cmd) + "\n" + r.stdout + r.stderr)


# ---- timing ---------------------------------------------------------------------

def drop_runner_variables():
    """Takes the runners' and the DOSCALLS' variables out of the bench's
    environment, which every run inherits: a trace, a batch file, another
    program or drive, less memory, left set by a user, would change what is
    timed.  The build's folder is taken (workload.py) before they go."""
    for name in list(os.environ):
        if name.startswith(("UNFLAG_", "OS2LINUX_")):
            del os.environ[name]


def runs_of(system):
    return SYSTEMS[system][2]


def ns_of(system):
    return SERIES[SYSTEMS[system][0]][0]


def ms_of(system):
    return SERIES[SYSTEMS[system][0]][1]


def rounds_of(f, system):
    """The rounds of system's series in the figures f."""
    return f.rounds[SYSTEMS[system][0]]


def run_index(system, name):
    return [who for who, _, _ in runs_of(system)].index(name)


def one_run(ob, system, k, n, m):
    """Seconds of the k-th run of system, the outbound set up beforehand."""
    _, sep, runs = SYSTEMS[system]
    who, cmd, variables = runs[k]
    cwd = ob.make(n, m, sep)
    env = dict(os.environ, **(variables or {}))
    with open(os.path.join(cwd, "stdout.txt"), "wb") as out:
        t0 = time.perf_counter()
        status = subprocess.call(cmd, cwd=cwd, stdout=out, env=env)
        t1 = time.perf_counter()
    ob.check_left(f"{system} {who}", n, m, status)
    return t1 - t0


def series(systems, ns, ms):
    """The runs of a round: every run of each system at each N and M, as
    (system, k, n, m), a program next to its baselines."""
    return [(s, k, n, m) for n in ns for m in ms for s in systems
            for k in range(len(runs_of(s)))]


def time_series(ob, runs, budget):
    """[{run: seconds}], a round each, as many as budget seconds allow and
    LEAST_ROUNDS at least.  Every other round takes the runs backwards, so
    that in each pair of a program and its baseline either goes first as
    often as the other, and a slow spell of the machine meets both."""
    rounds, t0 = [], time.perf_counter()
    while len(rounds) < LEAST_ROUNDS or time.perf_counter() - t0 < budget:
        order = runs if len(rounds) % 2 == 0 else runs[::-1]
        rounds.append({run: one_run(ob, *run) for run in order})
    return rounds


def table(rounds, system):
    """{(n, m): (rounds, [median seconds of each run])} of system."""
    runs = range(len(runs_of(system)))
    return {(n, m): (len(rounds), [statistics.median(r[system, k, n, m] for r in rounds)
                                   for k in runs])
            for n in ns_of(system) for m in ms_of(system)}


def startup_times(ob):
    """Median seconds of unflag2 and of UNFLAG2.EXE on the loader, each on
    a session flag file without a line: the start and the end alone."""
    cwd = ob.make(0, 0, "/")
    with open(os.path.join(cwd, EMPTY), "wb"):
        pass
    runs = (("unflag2", [UNFLAG2, EMPTY, str(ZONE), OUTBOUND]),
            ("UNFLAG2.EXE", [LOADER, UNFLAG2_EXE, f"{EMPTY} {ZONE} {OUTBOUND}"]))
    secs = {who: [] for who, _ in runs}
    for r in range(STARTUP_REPS):
        for i in range(len(runs)):
            who, cmd = runs[(r + i) % len(runs)]
            t0 = time.perf_counter()
            status = subprocess.call(cmd, cwd=cwd, stdout=subprocess.DEVNULL)
            secs[who].append(time.perf_counter() - t0)
            if status != 0:
                die(f"{who} on an empty session flag file: exit status {status}")
    return {who: statistics.median(t) for who, t in secs.items()}


def flag_cost(r, system, k, m, ns):
    """Seconds a flag of the k-th run of system at M=m in the round r, the
    start-up taken out: the run at the largest N less the run at the
    smallest."""
    lo, hi = ns[0], ns[-1]
    return (r[system, k, hi, m] - r[system, k, lo, m]) / (2 * (hi - lo))


def warm(ob, system):
    """One untimed run of each, so that neither the first program run nor
    the first baseline run pays for setting wine up."""
    for k in range(len(runs_of(system))):
        one_run(ob, system, k, 1, 0)


# ---- system calls, DOSCALLS, memory ---------------------------------------------

STAT_LIKE = {"stat", "lstat", "fstat", "newfstatat", "fstatat64", "statx", "stat64",
             "lstat64", "fstat64", "access", "faccessat", "faccessat2"}
XATTR = {"getxattr", "lgetxattr", "fgetxattr"}
DIR_READS = {"getdents64", "getdents"}
OPENS = {"open", "openat", "openat2", "creat"}
UNLINKS = {"unlink", "unlinkat"}
READS = {"read", "pread64", "readv"}
COLUMNS = (("total", None), ("stat-like", STAT_LIKE), ("getxattr", XATTR),
           ("getdents64", DIR_READS), ("open", OPENS), ("unlink", UNLINKS), ("read", READS))


def host_run(ob, what, wrap, cmd, n, m):
    """Runs cmd under the tool wrap, its directory set up for n and m."""
    cwd = ob.make(n, m, "/")
    with open(os.path.join(cwd, "stdout.txt"), "wb") as out:
        r = subprocess.run(wrap + cmd, cwd=cwd, stdout=out, stderr=subprocess.PIPE,
                           text=True)
    ob.check_left(what, n, m, r.returncode)
    return r.stderr


def strace_counts(ob, cmd, n, m):
    """{syscall: calls} of one run under strace -f -c."""
    log = os.path.join(WORK, "strace-c.txt")
    host_run(ob, os.path.basename(cmd[0]) + " under strace", ["strace", "-f", "-c", "-o", log],
             cmd, n, m)
    counts = {}
    with open(log) as f:
        for line in f:
            t = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall
            if len(t) in (5, 6) and re.fullmatch(r"[\d.]+", t[0]) and t[-1] != "total":
                counts[t[-1]] = int(t[3])
    return counts


def column(counts, names):
    if names is None:
        return sum(counts.values())
    return sum(c for s, c in counts.items() if s in names)


def session_reads(ob, n):
    """The read() calls on the session flag file: [(asked, got)]."""
    log = os.path.join(WORK, "strace-read.txt")
    host_run(ob, "unflag2 under strace", ["strace", "-e", "trace=open,openat,openat2,read,close",
                                      "-o", log], [UNFLAG2] + PROGRAM_ARGS, n, 0)
    fd, reads = None, []
    with open(log) as f:
        for line in f:
            # The DOSCALLS open below a drive's folder (openat2 on its
            # descriptor), the session flag file once to look at it and
            # once to read it.
            mo = re.match(r'open(?:at2?)?\((?:\w+, )?"([^"]*)".*\)\s+=\s+(\d+)', line)
            if mo and os.path.basename(mo.group(1)) == SESSION:
                fd = mo.group(2)
            elif fd is not None:
                mo = re.match(r"read\((\d+), .*, (\d+)\)\s+=\s+(-?\d+)", line)
                if mo and mo.group(1) == fd:
                    reads.append((int(mo.group(2)), int(mo.group(3))))
                elif re.match(rf"close\({fd}\)", line):
                    fd = None
    return reads


def one_flag_calls(ob):
    """The system calls that unflag2 makes on the paths of its one flag."""
    log = os.path.join(WORK, "strace-one.txt")
    host_run(ob, "unflag2 under strace", ["strace", "-o", log], [UNFLAG2] + PROGRAM_ARGS, 1, 0)
    base = flag_names(1)[0][:8]
    with open(log) as f:
        return [line.rstrip() for line in f if base in line]


DOSCALLS = ("DosOpen", "DosQueryHType", "DosQueryFileInfo", "DosRead", "DosFindFirst",
            "DosFindClose", "DosDelete", "DosClose", "DosWrite")


def doscalls_counts(ob, n):
    """{DOSCALLS function: calls} of one unflag2 run, from gdb's counts of
    breakpoints that never stop; None without gdb."""
    if not shutil.which("gdb"):
        return None
    cmd = ["gdb", "-nx", "-batch", "-iex", "set debuginfod enabled off"]
    for i, name in enumerate(DOSCALLS, 1):
        cmd += ["-ex", f"break {name}", "-ex", f"ignore {i} 100000000"]
    cmd += ["-ex", "run " + " ".join(PROGRAM_ARGS) + " >stdout.txt",
            "-ex", "info breakpoints", UNFLAG2]
    cwd = ob.make(n, 0, "/")
    r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    ob.check_left("unflag2 under gdb", n, 0, 0 if "exited normally" in r.stdout else 1)
    counts, current = {}, None
    for line in r.stdout.splitlines():
        mo = re.match(r"(\d+)\s+breakpoint\s", line)
        if mo:
            current = DOSCALLS[int(mo.group(1)) - 1]
            counts[current] = 0
        mo = re.search(r"already hit (\d+) times?", line)
        if mo and current:
            counts[current] = int(mo.group(1))
    return counts if len(counts) == len(DOSCALLS) else None


# The DOS row's calls a flag: each run traced (UNFLAG_TRACE) at N=DOS_CALLS_N
# and at N=1, M=0.
DOS_CALLS_N = 10


def int21_counts(ob, k, n):
    """{AH: calls} of the k-th DOS run at N=n, M=0, from the runner's trace
    (a line "21 XXXX ..." for each INT 21h call, XXXX its AX)."""
    who, cmd, variables = runs_of("dos")[k]
    trace = os.path.join(WORK, "int21.txt")
    cwd = ob.make(n, 0, SYSTEMS["dos"][1])
    env = dict(os.environ, **variables, UNFLAG_TRACE=trace)
    with open(os.path.join(cwd, "stdout.txt"), "wb") as out:
        status = subprocess.call(cmd, cwd=cwd, stdout=out, env=env)
    ob.check_left(f"dos {who} traced", n, 0, status)
    counts = {}
    with open(trace) as f:
        for line in f:
            t = line.split()
            if len(t) >= 2 and t[0] == "21":
                counts[t[1][:2]] = counts.get(t[1][:2], 0) + 1
    return counts


def int21_per_flag(ob):
    """[(name, {AH: calls a flag})] of each DOS run, in the order of its
    table: the N=DOS_CALLS_N run less the N=1 run, over the flags between."""
    out = []
    for k, (who, _, _) in enumerate(runs_of("dos")):
        big, small = int21_counts(ob, k, DOS_CALLS_N), int21_counts(ob, k, 1)
        flags = 2 * (DOS_CALLS_N - 1)
        per = {ah: (big.get(ah, 0) - small.get(ah, 0)) / flags for ah in sorted(big)}
        out.append((who, {ah: c for ah, c in per.items() if c}))
    return out


def linux_call_ns():
    """Nanoseconds of a Linux call of a 32-bit program by int 80h, as the
    loader makes its rarer calls, and through the vDSO, as it makes those
    of a flag (bench/linux_call.c)."""
    r = subprocess.run([LINUX_CALL], capture_output=True, text=True)
    mo = re.fullmatch(r"int80 (\d+) vdso (\d+)\n", r.stdout)
    if r.returncode != 0 or not mo:
        die(f"linux_call said nothing that it should: {r.stdout}{r.stderr}")
    return int(mo.group(1)), int(mo.group(2))


def peak_kb(ob, what, cmd, n, m):
    """The largest peak of MEMORY_REPS runs.  Most of a peak is pages of the
    C library and the loader, which a run maps as far as the page cache
    holds them; on a busy machine some have been dropped, and a run then
    peaks lower, by up to 200 KB.  The largest is the figure of a machine
    that holds them all."""
    peaks = []
    for _ in range(MEMORY_REPS):
        err = host_run(ob, what + " under peak_rss", [PEAK_RSS], cmd, n, m)
        mo = re.search(r"peak_rss: (\d+)", err)
        if not mo:
            die(f"peak_rss said nothing about {what}: {err}")
        peaks.append(int(mo.group(1)))
    return max(peaks)


# ---- measuring -----------------------------------------------------------------

class Figures:
    """What measure() found, for report() to print and judge."""


def per_flag(big, small, n1, n0):
    """Calls per flag of each column by its name, in the order of COLUMNS, the
    N=n0 run taken from the N=n1 run."""
    return {c: (column(big, s) - column(small, s)) / (2 * (n1 - n0)) for c, s in COLUMNS}


def measure():
    """Runs everything, in the order that the report shows it."""
    ob, f = Outbound(), Figures()
    f.rounds = {}
    for name, (ns, ms, budget) in SERIES.items():
        systems = [s for s, (series_name, _, _) in SYSTEMS.items() if series_name == name]
        for s in systems:
            warm(ob, s)
        f.rounds[name] = time_series(ob, series(systems, ns, ms), budget)
    f.startup = startup_times(ob)
    f.linux_call = linux_call_ns()
    f.int21 = int21_per_flag(ob)

    n1, n0 = STRACE_N, STRACE_SMALL_N
    prog, base, doscalls_base = [UNFLAG2] + PROGRAM_ARGS, [POSIX_BASE, LIST], [UNFLAG2_BASE, LIST]
    f.c_prog = {m: strace_counts(ob, prog, n1, m) for m in MS}
    f.c_prog_small = strace_counts(ob, prog, n0, 0)
    f.c_base = strace_counts(ob, base, n1, 0)
    c_base_small = strace_counts(ob, base, n0, 0)
    c_doscalls = strace_counts(ob, doscalls_base, n1, 0)
    c_doscalls_small = strace_counts(ob, doscalls_base, n0, 0)
    f.per_flag = per_flag(f.c_prog[0], f.c_prog_small, n1, n0)
    f.base_per_flag = per_flag(f.c_base, c_base_small, n1, n0)
    f.doscalls_per_flag = per_flag(c_doscalls, c_doscalls_small, n1, n0)
    f.one_flag = one_flag_calls(ob)
    f.dos = doscalls_counts(ob, n1)
    f.reads = session_reads(ob, n1)
    f.session_size = os.path.getsize(os.path.join(ob.dir(0), SESSION))

    f.com, f.exe = os.path.getsize(UNFLAG_COM), os.path.getsize(UNFLAGN)
    f.os2_exe = os.path.getsize(UNFLAG2_EXE)
    # unflag2 at the most flags and the fewest, and the bare baseline.
    f.peak = {m: (peak_kb(ob, "unflag2", prog, NS[-1], m),
                  peak_kb(ob, "unflag2", prog, NS[0], m),
                  peak_kb(ob, "baseline", base, NS[-1], m)) for m in MS}
    return f
