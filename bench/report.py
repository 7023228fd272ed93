"""The bench's report: the figures that measure() found, printed, and each
target next to its figure, met or not met, judged from the figures alone.
"""

from measure import (COLUMNS, DIR_READS, DOSCALLS, MS, NS, STARTUP_REPS, STRACE_N,
                     STRACE_SMALL_N, SYSTEMS, column, flag_cost)
from workload import BUILD, RUN_DIR

RATIO_TARGET = 1.2
FLAT_SLACK = 1.1        # how much more than its baseline a program may grow in M
COM_LIMIT = 12 * 1024
EXE_LIMIT = 12 * 1024
BLOCK = 512


# ---- the report -----------------------------------------------------------------

def print_times(title, system, table):
    """The medians of every run, the program's ratio to each baseline, and
    the time per flag once the start-up is taken out."""
    names = [who for who, _, _ in SYSTEMS[system][1]]
    w = max(12, max(len(who) for who in names) + 4)     # a column per run and ratio
    print(title)
    print(f"  {'N':>6} {'M':>6} {'flags':>6} {'reps':>4}"
          + "".join(f"{who + ' s':>{w}}" for who in names)
          + "".join(f"{'/ ' + who:>{w}}" for who in names[1:]))
    for (n, m), (reps, secs) in table.items():
        print(f"  {n:>6} {m:>6} {2 * n:>6} {reps:>4}"
              + "".join(f"{t:>{w}.4f}" for t in secs)
              + "".join(f"{secs[0] / t:>{w}.2f}" for t in secs[1:]))
    lo, hi = NS[0], NS[-1]
    print(f"  per flag, start-up taken out: (time at N={hi} - time at N={lo}) / "
          f"{2 * (hi - lo)} flags")
    for m in MS:
        us = [flag_cost(table, k, m) * 1e6 for k in range(len(names))]
        print(f"    M={m:<6}" + "".join(f" {who} {u:.1f} us," for who, u in zip(names, us))
              + ",".join(f" {names[0]} / {who} {us[0] / u:.2f}"
                         for who, u in zip(names[1:], us[1:])))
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
    row(f"baseline N={n1} M=0", [column(f.c_base, s) for _, s in COLUMNS], "d")
    row(f"unflag2 per flag, N={n1}", [column(f.c_prog[0], s) / (2 * n1) for _, s in COLUMNS],
        ".2f")
    row("unflag2 per flag, start-up out", f.per_flag.values(), ".2f")
    row("baseline per flag, start-up out", f.base_per_flag.values(), ".2f")
    row("DOSCALLS per flag, start-up out", f.doscalls_per_flag.values(), ".2f")
    print(f"  (start-up out: the N={n1} run less the N={n0} run, over the "
          f"{2 * (n1 - n0)} flags between them)")
    print(f"  unflag2 at M={MS[0]} and at M={MS[-1]}: "
          + ("the same calls, call for call" if same_in_m(f) else "different calls"))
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
    """[(target, figure, "met" or "NOT MET")], from the figures alone."""
    out = []

    def target(text, figure, ok):
        out.append((text, figure, "met" if ok else "NOT MET"))

    big, n1 = NS[-1], STRACE_N
    for system, table, name in (("unflag2", f.unflag2, "unflag2"), ("os2", f.os2, "UNFLAG2.EXE"),
                                ("windows", f.windows, "UNFLAGN.EXE")):
        runs = SYSTEMS[system][1]
        for k in (1,):          # the baseline that makes the same calls
            for m in MS:
                p, b = table[big, m][1][0], table[big, m][1][k]
                target(f"{name} / {runs[k][0]} <= {RATIO_TARGET} at N={big}, M={m}",
                       f"{p / b:.2f}", p / b <= RATIO_TARGET)
    for table, name in ((f.unflag2, "unflag2"), (f.os2, "UNFLAG2.EXE"), (f.windows, "UNFLAGN.EXE")):
        p0, b0 = table[big, MS[0]][1][:2]
        p1, b1 = table[big, MS[-1]][1][:2]
        target(f"{name} flat in M: time at M={MS[-1]} / M={MS[0]}, N={big}, "
               f"at most {FLAT_SLACK} x the baseline's", f"{p1 / p0:.2f} (baseline "
               f"{b1 / b0:.2f})", p1 / p0 <= FLAT_SLACK * b1 / b0)
    for m in MS:
        os2, host = flag_cost(f.os2, 0, m), flag_cost(f.unflag2, 0, m)
        target(f"UNFLAG2.EXE on the loader / unflag2, a flag's cost at M={m}, "
               f"<= {RATIO_TARGET}", f"{os2 * 1e6:.1f} / {host * 1e6:.1f} us = {os2 / host:.2f}",
               os2 / host <= RATIO_TARGET)
    dirs = [column(f.c_prog[m], DIR_READS) for m in MS]
    target(f"unflag2 flat in M: same calls at M={MS[0]} and M={MS[-1]}, no getdents64",
           ("same" if same_in_m(f) else "different") + ", getdents64 "
           + " and ".join(map(str, dirs)), same_in_m(f) and max(dirs) == 0)
    target("no system call per flag beyond the DOSCALLS baseline's",
           f"{f.per_flag['total']:.2f} (DOSCALLS {f.doscalls_per_flag['total']:.2f})",
           round(f.per_flag["total"], 2) <= round(f.doscalls_per_flag["total"], 2))
    target("at most one delete per flag: unlink calls per flag",
           f"{f.per_flag['unlink']:.2f}", f.per_flag["unlink"] <= 1)
    if f.dos is not None:
        finds, dels = f.dos["DosFindFirst"] / (2 * n1), f.dos["DosDelete"] / (2 * n1)
        target("one lookup, at most one delete per flag, in DOSCALLS",
               f"DosFindFirst {finds:.2f}, DosDelete {dels:.2f}", finds == 1 and dels <= 1)
    asked = sorted({a for a, _ in f.reads})
    target(f"session flag file read in {BLOCK}-byte blocks",
           f"{len(f.reads)} reads, asking {' and '.join(map(str, asked)) or 'nothing'}",
           asked == [BLOCK])
    target(f"UNFLAG.COM under 12 KB ({COM_LIMIT} bytes)", f"{f.com} bytes",
           f.com < COM_LIMIT)
    target(f"UNFLAG2.EXE under 12 KB ({EXE_LIMIT} bytes)", f"{f.os2_exe} bytes",
           f.os2_exe < EXE_LIMIT)
    return out


def report(f, seconds):
    print(f"UNFLAG benchmark: programs from {BUILD}, outbound in {RUN_DIR}")
    print("N AKA lines, 2N stale flags (a .BSY and a .CSY each, all deleted), M unrelated "
          "files.\nTimes: median wall-clock seconds of the runs, the flags made anew "
          "before each run.\n")
    print_times("1a. OS/2 host build: unflag2, against\n"
                "    DOSCALLS: DosFindFirst + DosFindClose + DosDelete per path, the OS/2\n"
                "              system's own calls on the same DOSCALLS on POSIX\n"
                "              (bench/flags_unflag2.cpp), and for comparison\n"
                "    stat+unlink: bare stat + unlink per path (bench/flags_posix.c)",
                "unflag2", f.unflag2)
    print_times("1b. OS/2: UNFLAG2.EXE on the LX loader, against\n"
                "    FLAGSLX: DosFindFirst + DosFindClose + DosDelete per path, an LX of its\n"
                "             own built as UNFLAG2.EXE is (bench/flags_os2.cpp);\n"
                "    both started by build/lx_loader",
                "os2", f.os2)
    host, os2 = f.startup["unflag2"], f.startup["UNFLAG2.EXE"]
    print(f"  start-up on an empty session flag file, median of {STARTUP_REPS}: "
          f"unflag2 {host * 1e3:.2f} ms, UNFLAG2.EXE on the loader {os2 * 1e3:.2f} ms "
          f"({os2 / host:.2f} x)")
    for m in MS:
        print(f"  a flag at M={m}: UNFLAG2.EXE on the loader "
              f"{flag_cost(f.os2, 0, m) * 1e6:.1f} us, unflag2 "
              f"{flag_cost(f.unflag2, 0, m) * 1e6:.1f} us")
    print()
    print_times("1c. Windows: UNFLAGN.EXE under wine, against\n"
                "    baseline: FindFirstFileA + FindClose + DeleteFileA per path "
                "(bench/flags_windows.cpp);\n"
                "    both started by scripts/run windows (a batch file under wine cmd /c)",
                "windows", f.windows)
    print_calls(f)

    print("3. Program sizes")
    print(f"  UNFLAG.COM  {f.com:>7} bytes")
    print(f"  UNFLAG2.EXE {f.os2_exe:>7} bytes")
    print(f"  UNFLAGN.EXE {f.exe:>7} bytes")
    print()

    print(f"4. Peak memory at N={NS[-1]} (max RSS of the child, bench/peak_rss.c)")
    for m in MS:
        p, b = f.peak[m]
        print(f"  M={m:<6} unflag2 {p:>6} KB   baseline {b:>6} KB")
    print()

    rows = verdicts(f)
    print("5. Targets")
    width = max(len(t) for t, _, _ in rows)
    fwidth = max(len(g) for _, g, _ in rows)
    for text, figure, verdict in rows:
        print(f"  {text:<{width}}  {figure:<{fwidth}}  {verdict}")
    print()
    print(f"bench took {seconds:.0f} s")
