"""The bench's report: the figures that measure() found, printed, and each
goal next to its figure, judged from the figures alone.  A ratio of run
times is the median of the ratios of the rounds, with its interval
(ratios.py): met when the whole interval is within the goal, NOT MET when
the whole of it is past the goal, and unclear (noisy) otherwise.
"""

from measure import (BARE, COLUMNS, DIR_READS, DOS_CALLS_N, DOSCALLS, MEMORY_REPS, MS, NS,
                   STARTUP_REPS, STRACE_N, STRACE_SMALL_N, SYSTEMS, TIMED, column, flag_cost,
                   ms_of, ns_of, rounds_of, run_index, runs_of, table)
from ratios import LEVEL, Ratio
from workload import BUILD, RUN_DIR

RATIO_GOAL = 1.2
FLAT_SLACK = 1.1        # how much more than its baseline a program may grow in M
# unflag2 against what Linux itself costs for a lookup and a delete: its
# time a flag.
BARE_GOAL = 2
# Its system calls a flag are set against the bare baseline's 2 (stat,
# unlink) and judged by the calls that the work of a flag needs through
# the DOSCALLS, for a name below the current directory on the drive "/"
# (NEEDED_CALLS), 9 where the bare baseline makes 2.  Each one gives an
# answer that the layer owes: without the second getcwd a name whose full
# path another writer made too long between the calls (renaming a folder
# above the current directory) would be deleted, and on a drive of its own
# folder a name would be deleted in a folder made under the current
# directory's old name once another writer renamed it; without the look
# after the lock a file that another writer put in the name's place, held
# open, would be deleted; without fgetxattr a hidden file would be found;
# without fstat a folder or a FIFO, and no time to judge the flag by.  A
# name from the drive's root takes no getcwd: 7.
NEEDED_CALLS = (
    ("getcwd", "the lookup: the full path measured with C:'s current directory"),
    ("openat2", "the path walked once, the file opened (its handle kept for the lock)"),
    ("fstat", "a plain file; its time, by which the flag is judged, and size"),
    ("fgetxattr", "hidden and system, which attribute 0 passes over"),
    ("getcwd", "the delete: the full path measured again, at this call"),
    ("flock", "the lookup's handle locked: no handle of DosOpen has the file open"),
    ("newfstatat", "the name looked up again: still the file locked"),
    ("unlinkat", "the deletion"),
    ("close", "the lookup's handle given back"),
)
CALLS_GOAL = len(NEEDED_CALLS)
# unflag2's peak memory may pass the bare baseline's, which holds the same
# C library and loader, by its own fixed memory only: its code and data,
# the start blocks that OS/2 hands a program (as much of 64 KB each as the
# environment and the command line fill) and the DOSCALLS' path buffers on
# the stack, some 180 KB in all.  It has no heap: nothing grows with N.
# Both peaks move with the page cache (measure.peak_kb): the bare
# baseline's has read from 972 to 1,148 KB on one machine with unflag2's
# at 1,320 to 1,324, so the goal leaves room for both; the C++ libraries
# coming back would add 1.3 MB.
MEMORY_SLACK_KB = 512
MEMORY_FLAT_KB = 64
COM_LIMIT = 12 * 1024
EXE_LIMIT = 12 * 1024
BLOCK = 512

def ratio(rounds, of):
    """The Ratio of of(round) over the rounds."""
    return Ratio(of(r) for r in rounds)


def run_ratio(rounds, system, k, n, m):
    """The program's time over its k-th run's, round by round."""
    return ratio(rounds, lambda r: r[system, 0, n, m] / r[system, k, n, m])


def growth(rounds, system, k, n):
    """The k-th run's time at the largest M over its time at the smallest."""
    lo, hi = ms_of(system)[0], ms_of(system)[-1]
    return ratio(rounds, lambda r: r[system, k, n, hi] / r[system, k, n, lo])


def flat_ratio(rounds, system, n):
    """The program's growth in M over its baseline's, round by round."""
    lo, hi = ms_of(system)[0], ms_of(system)[-1]

    def of(r):
        return ((r[system, 0, n, hi] / r[system, 0, n, lo])
              / (r[system, 1, n, hi] / r[system, 1, n, lo]))
    return ratio(rounds, of)


def flag_ratio(rounds, system, k, m):
    """The program's cost of a flag, the start-up taken out, over the k-th
    run's, round by round."""
    ns = ns_of(system)
    return ratio(rounds, lambda r: flag_cost(r, system, 0, m, ns) / flag_cost(r, system, k, m, ns))


def loader_ratio(rounds, m):
    """A flag's cost of UNFLAG2.EXE on the loader over unflag2's."""
    return ratio(rounds, lambda r: flag_cost(r, "os2", 0, m, NS) / flag_cost(r, "unflag2", 0, m, NS))


def flag_us(rounds, system, k, m, ns):
    """The median microseconds a flag of the k-th run of system at M=m."""
    return ratio(rounds, lambda r: flag_cost(r, system, k, m, ns) * 1e6).median


# ---- the report -----------------------------------------------------------------

def print_times(title, system, rounds, ns):
    """The medians of every run, the program's ratio to each baseline, the
    part of the largest run that the smallest takes, and the time per flag
    once the start-up is taken out."""
    names = [who for who, _, _ in runs_of(system)]
    w = max(12, max(len(who) for who in names) + 4)     # a column per run
    rw = max(20, max(len(who) for who in names) + 4)    # a column per ratio
    print(title)
    print(f"  {'N':>6} {'M':>6} {'flags':>6} {'reps':>4}"
          + "".join(f"{who + ' s':>{w}}" for who in names)
          + "".join(f"{'/ ' + who:>{rw}}" for who in names[1:]))
    medians = table(rounds, system)
    for (n, m), (reps, secs) in medians.items():
        print(f"  {n:>6} {m:>6} {2 * n:>6} {reps:>4}"
            + "".join(f"{t:>{w}.4f}" for t in secs)
            + "".join(f"{run_ratio(rounds, system, k, n, m).text():>{rw}}"
                      for k in range(1, len(names))))
    lo, hi = ns[0], ns[-1]
    print(f"  the start-up's part: the median time at N={lo} over that at N={hi}")
    for m in ms_of(system):
        parts = [f"{a / b:.1%}" for a, b in zip(medians[lo, m][1], medians[hi, m][1])]
        print(f"    M={m:<6}" + ",".join(f" {who} {p}" for who, p in zip(names, parts)))
    print(f"  per flag, start-up taken out: (time at N={hi} - time at N={lo}) / "
          f"{2 * (hi - lo)} flags, in each round")
    for m in ms_of(system):
        us = [flag_us(rounds, system, k, m, ns) for k in range(len(names))]
        per = [flag_ratio(rounds, system, k, m).text() for k in range(1, len(names))]
        print(f"    M={m:<6}" + "".join(f" {who} {u:.1f} us," for who, u in zip(names, us))
            + ",".join(f" {names[0]} / {who} {p}" for who, p in zip(names[1:], per)))
    print()


def print_calls(f):
    n1, n0 = STRACE_N, STRACE_SMALL_N

    def row(label, values, fmt):
        print(f"  {label:<30}" + "".join(format(v, fmt).rjust(11) for v in values))

    print(f"2. System calls of the host build (strace -f -c), N={n1}: {2 * n1} flags")
    print(f"  {'run':<30}" + "".join(f"{c:>11}" for c, _ in COLUMNS))
    for m in MS:
        row(f"unflag2 N={n1} M={m}", [column(f.c_prog[m], s) for _, s in COLUMNS], "d")
    row(f"unflag2 N={n0} M=0", [column(f.c_prog_small, s) for _, s in COLUMNS], "d")
    row(f"{BARE} N={n1} M=0", [column(f.c_base, s) for _, s in COLUMNS], "d")
    row(f"unflag2 per flag, N={n1}", [column(f.c_prog[0], s) / (2 * n1) for _, s in COLUMNS],
        ".2f")
    row("unflag2 per flag, start-up out", f.per_flag.values(), ".2f")
    row(f"{BARE} per flag, start-up out", f.base_per_flag.values(), ".2f")
    row("DOSCALLS per flag, start-up out", f.doscalls_per_flag.values(), ".2f")
    print(f"  (start-up out: the N={n1} run less the N={n0} run, over the "
          f"{2 * (n1 - n0)} flags between them)")
    print(f"  unflag2 at M={MS[0]} and at M={MS[-1]}: "
          + ("the same calls, call for call" if same_in_m(f) else "different calls"))
    print(f"  the calls that a flag's work needs through the DOSCALLS ({CALLS_GOAL}; "
          f"{BARE}: stat, unlink):")
    for call, why in NEEDED_CALLS:
        print(f"    {call:<11} {why}")
    print("  unflag2's calls on the paths of one address's flags (strace, N=1):")
    for line in f.one_flag:
        print("    " + line)

    if f.dos is None:
        print("  DOSCALLS per flag: not counted (gdb is not installed)")
    else:
        print(f"  DOSCALLS of unflag2 at N={n1} (gdb breakpoint counts): calls, per flag")
        for name in DOSCALLS:
          print(f"    {name:<18} {f.dos[name]:>6} {f.dos[name] / (2 * n1):>8.3f}")

    print(f"  read() on the session flag file of {f.session_size} bytes at N={n1} "
          f"(strace -e trace=read):")
    groups = {}
    for asked_got in f.reads:
        groups[asked_got] = groups.get(asked_got, 0) + 1
    for (asked, got), k in sorted(groups.items(), key=lambda g: -g[0][1]):
        print(f"    {k:>4} x read(fd, buf, {asked}) = {got}")
    print()


def same_in_m(f):
    return f.c_prog[MS[0]] == f.c_prog[MS[-1]]


def verdicts(f):
    """[(goal, figure, verdict)], from the figures alone."""
    out = []

    def goal(text, figure, ok):
        out.append((text, figure, "met" if ok else "NOT MET"))

    def judged(text, r, limit, extra=""):
        # Three places, so that a bound just past the limit does not print as on it.
        out.append((text, r.text(".3f") + extra, r.verdict(limit)))

    n1 = STRACE_N
    for system in SYSTEMS:
        rounds, ns, runs = rounds_of(f, system), ns_of(system), runs_of(system)
        name, base = runs[0][0], runs[1][0]     # base: the baseline that makes the same calls
        for m in ms_of(system):
            judged(f"{name} / {base} <= {RATIO_GOAL} at N={ns[-1]}, M={m}",
                   run_ratio(rounds, system, 1, ns[-1], m), RATIO_GOAL)
        if getattr(TIMED[system], "FLAG_GOAL", False):
            for m in ms_of(system):
                judged(f"{name} / {base}, a flag's cost (start-up out), <= {RATIO_GOAL} "
                       f"at M={m}", flag_ratio(rounds, system, 1, m), RATIO_GOAL,
                       f" ({flag_us(rounds, system, 0, m, ns):.0f} / "
                       f"{flag_us(rounds, system, 1, m, ns):.0f} us)")
    bare = run_index("unflag2", BARE)
    for m in MS:
        judged(f"unflag2 / {BARE} <= {BARE_GOAL} at N={NS[-1]}, M={m}",
             run_ratio(rounds_of(f, "unflag2"), "unflag2", bare, NS[-1], m), BARE_GOAL,
             f" ({flag_us(rounds_of(f, 'unflag2'), 'unflag2', 0, m, NS):.1f} / "
             f"{flag_us(rounds_of(f, 'unflag2'), 'unflag2', bare, m, NS):.1f} us a flag)")
    for system in SYSTEMS:
        rounds, big, name = rounds_of(f, system), ns_of(system)[-1], runs_of(system)[0][0]
        ms = ms_of(system)
        judged(f"{name} flat in M: its time's growth from M={ms[0]} to M={ms[-1]}, "
             f"N={big}, at most {FLAT_SLACK} x the baseline's",
             flat_ratio(rounds, system, big), FLAT_SLACK,
             f" (its {growth(rounds, system, 0, big).median:.2f}, "
             f"baseline's {growth(rounds, system, 1, big).median:.2f})")
    host = rounds_of(f, "unflag2")
    for m in MS:
        judged(f"UNFLAG2.EXE on the loader / unflag2, a flag's cost at M={m}, <= {RATIO_GOAL}",
             loader_ratio(host, m), RATIO_GOAL,
             f" ({flag_us(host, 'os2', 0, m, NS):.1f} / "
             f"{flag_us(host, 'unflag2', 0, m, NS):.1f} us)")
    dirs = [column(f.c_prog[m], DIR_READS) for m in MS]
    goal(f"unflag2 flat in M: same calls at M={MS[0]} and M={MS[-1]}, no getdents64",
         ("same" if same_in_m(f) else "different") + ", getdents64 "
         + " and ".join(map(str, dirs)), same_in_m(f) and max(dirs) == 0)
    goal("no system call per flag beyond the DOSCALLS baseline's, reads aside",
         f"{flag_calls(f.per_flag):.2f} (DOSCALLS {flag_calls(f.doscalls_per_flag):.2f})",
         round(flag_calls(f.per_flag), 2) <= round(flag_calls(f.doscalls_per_flag), 2))
    goal(f"unflag2's system calls per flag at most {CALLS_GOAL}, the calls the work needs "
         f"(section 2), reads aside",
         f"{flag_calls(f.per_flag):.2f} ({BARE} {flag_calls(f.base_per_flag):.2f})",
         round(flag_calls(f.per_flag), 2) <= CALLS_GOAL)
    goal("at most one delete per flag: unlink calls per flag",
         f"{f.per_flag['unlink']:.2f}", f.per_flag["unlink"] <= 1)
    if f.dos is not None:
        finds, dels = f.dos["DosFindFirst"] / (2 * n1), f.dos["DosDelete"] / (2 * n1)
        goal("one lookup, at most one delete per flag, in DOSCALLS",
             f"DosFindFirst {finds:.2f}, DosDelete {dels:.2f}", finds == 1 and dels <= 1)
    asked = sorted({a for a, _ in f.reads})
    goal(f"session flag file read in {BLOCK}-byte blocks",
         f"{len(f.reads)} reads, asking {' and '.join(map(str, asked)) or 'nothing'}",
         asked == [BLOCK])
    goal(f"UNFLAG.COM under 12 KB ({COM_LIMIT} bytes)", f"{f.com} bytes",
         f.com < COM_LIMIT)
    goal(f"UNFLAG2.EXE under 12 KB ({EXE_LIMIT} bytes)", f"{f.os2_exe} bytes",
         f.os2_exe < EXE_LIMIT)
    goal(f"unflag2's peak memory at N={NS[-1]} at most the {BARE} baseline's "
         f"+ {MEMORY_SLACK_KB} KB",
         ", ".join(f"M={m}: {big} KB ({BARE} {base})" for m, (big, _, base) in f.peak.items()),
         all(big <= base + MEMORY_SLACK_KB for big, _, base in f.peak.values()))
    goal(f"unflag2's peak memory flat in N: at N={NS[-1]} at most N={NS[0]}'s "
         f"+ {MEMORY_FLAT_KB} KB",
         ", ".join(f"M={m}: {big} KB (N={NS[0]} {small})"
                   for m, (big, small, _) in f.peak.items()),
         all(big <= small + MEMORY_FLAT_KB for big, small, _ in f.peak.values()))
    return out


def flag_calls(per_flag):
    """System calls a flag, the reads of the input (the session flag file, a
    list) aside: one in some 35 AKAs, one in a few pages of a list."""
    return per_flag["total"] - per_flag["read"]


def int80_us(f):
    """Microseconds a flag that the calls of a flag (section 2) would cost
    the loader by int 80h over calls through the vDSO, as it makes them:
    their number times the difference of a call's cost."""
    int80, vdso = f.linux_call
    return flag_calls(f.per_flag) * (int80 - vdso) / 1000


def print_loader(f):
    """The loader's start-up and its cost of a flag, against unflag2's."""
    host = rounds_of(f, "unflag2")
    t2, t_exe = f.startup["unflag2"], f.startup["UNFLAG2.EXE"]
    print(f"  start-up on an empty session flag file, median of {STARTUP_REPS}: "
          f"unflag2 {t2 * 1e3:.2f} ms, UNFLAG2.EXE on the loader {t_exe * 1e3:.2f} ms "
          f"({t_exe / t2:.2f} x)")
    for m in MS:
        print(f"  a flag at M={m}: UNFLAG2.EXE on the loader "
            f"{flag_us(host, 'os2', 0, m, NS):.1f} us, unflag2 "
            f"{flag_us(host, 'unflag2', 0, m, NS):.1f} us, the ratio "
            f"{loader_ratio(host, m).text()}")
    int80, vdso = f.linux_call
    print(f"  a Linux call of a 32-bit program here (bench/linux_call.c): {int80 / 1000:.2f} us "
          f"by int 80h, as the loader\n  makes its rarer calls (its seccomp filter knows them "
          f"by their address), {vdso / 1000:.2f} us through\n  the vDSO, as it makes the calls "
          f"of a flag and of a read or write (its filter knows them by\n  a token of the "
          f"run's): by int 80h the {flag_calls(f.per_flag):.0f} calls a flag (section 2) would "
          f"cost it {int80_us(f):.1f} us more a flag")
    print()


def print_int21(f):
    """The DOS runs' INT 21h calls a flag, by AH."""
    print(f"  INT 21h calls a flag (the runner's trace; the N={DOS_CALLS_N} run less the "
          f"N=1 run, M=0):")
    for who, per in f.int21:
        print(f"    {who:<11} {sum(per.values()):.2f}:"
              + ",".join(f" {ah}h {c:.2f}" for ah, c in per.items()))
    print()


def report(f, seconds):
    print(f"UNFLAG benchmark: programs from {BUILD}, outbound in {RUN_DIR}")
    print("N AKA lines, 2N stale flags (a .BSY and a .CSY each, all deleted), M unrelated "
          "files.\nTimes: median wall-clock seconds of the runs, the flags made anew "
          "before each run;\na round takes every run of a system once, every other "
          "round backwards.\nA ratio: the median of the rounds' ratios, each of a program run and "
          f"its baseline's\ntaken one after the other, and [the {LEVEL:.0%} interval of that "
          "median].\n")
    for system in SYSTEMS:
        print_times(TIMED[system].TITLE, system, rounds_of(f, system), ns_of(system))
        if system == "os2":
            print_loader(f)
        if system == "dos":
            print_int21(f)
    print_calls(f)

    print("3. Program sizes")
    print(f"  UNFLAG.COM  {f.com:>7} bytes")
    print(f"  UNFLAG2.EXE {f.os2_exe:>7} bytes")
    print(f"  UNFLAGN.EXE {f.exe:>7} bytes")
    print()

    print(f"4. Peak memory (max RSS of the child, its addresses not randomized, "
          f"bench/peak_rss.c; the largest of {MEMORY_REPS} runs)")
    for m, (big, small, base) in f.peak.items():
        print(f"  M={m:<6} unflag2 {big:>6} KB at N={NS[-1]}, {small:>6} KB at N={NS[0]}   "
              f"{BARE} {base:>6} KB at N={NS[-1]}")
    print()

    rows = verdicts(f)
    print("5. Goals")
    width = max(len(t) for t, _, _ in rows)
    fwidth = max(len(g) for _, g, _ in rows)
    for text, figure, verdict in rows:
        print(f"  {text:<{width}}  {figure:<{fwidth}}  {verdict}")
    print()
    print(f"bench took {seconds:.0f} s")
