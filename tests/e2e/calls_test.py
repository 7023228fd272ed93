"""The call check itself (calls.py), on traces written as each runner
writes them: the landed program's run of each system passes, and a program
changed to do one wrong thing makes the check print the line that names it.

Each fault is the trace of the run that sweeps one stale flag, changed as
the changed program's run would change it."""

import unittest

import calls

ARGV = ["LINE1\\BUSY.1", "2", "OUTBOUND"]
SESSION = b"AKA 2:100/200\r\n"
BSY = "OUTBOUND\\006400C8.BSY"
CSY = "OUTBOUND\\006400C8.CSY"

# The landed programs' runs: the session flag file read, the .BSY flag
# found and deleted, no .CSY flag; the banner written at the end, as to a
# file.
RUNS = {
    "dos": [
        "21 3000", "21 4400", "21 2524",
        "21 4300 LINE1\\BUSY.1", "21 3D00 LINE1\\BUSY.1 -> 0005", "21 4400", "21 5700",
        "21 3F00", "21 4700", "21 2F18", "21 1A09", "21 4E00 %s -> 0000" % BSY, "21 1A00",
        "21 4100 " + BSY, "21 4700", "21 2F18", "21 1A09", "21 4E00 %s -> -" % CSY, "21 1A12",
        "21 3F00", "21 3E00 BX=0005", "21 4000", "21 4C00"],
    "os2": [
        "DosQueryModuleName", "DosQueryHType",
        "DosOpen LINE1\\BUSY.1 00000000 00000000 0001 00000040 00000000 -> 00000004",
        "DosQueryHType", "DosQueryFileInfo", "DosRead",
        "DosFindFirst %s 0000 -> 00000002" % BSY, "DosFindClose 00000002", "DosDelete " + BSY,
        "DosFindFirst %s 0000 -> -" % CSY,
        "DosRead", "DosClose 00000004", "DosWrite", "DosExit"],
    "windows": [
        "GetModuleFileNameA", "GetCommandLineA", "GetStdHandle", "GetFileType",
        "GetEnvironmentVariableA", "GetTimeZoneInformation",
        "GetFileAttributesA LINE1\\BUSY.1 -> 00000020",
        "CreateFileA LINE1\\BUSY.1 80000000 00000003 1 3 00000020 00000000 -> 00000038",
        "GetFileTime", "FileTimeToLocalFileTime", "FileTimeToDosDateTime", "ReadFile",
        "FindFirstFileA %s -> 0073BFA8" % BSY, "FindClose 0073BFA8",
        "FileTimeToLocalFileTime", "FileTimeToDosDateTime", "DeleteFileA " + BSY,
        "FindFirstFileA %s -> -" % CSY,
        "ReadFile", "CloseHandle 00000038", "GetStdHandle", "WriteFile", "ExitProcess"],
}

# The DOS run as a trace without what each call gave reads: what it does
# not show is not checked.
DOS_PLAIN = [line.split(" -> ")[0].replace(" BX=0005", "") for line in RUNS["dos"]]


def after(lines, line, *new):
    """lines with new put behind the first line that is line."""
    i = lines.index(line) + 1
    return lines[:i] + list(new) + lines[i:]


def instead(lines, line, *new):
    """lines with new in place of the first line that is line."""
    i = lines.index(line)
    return lines[:i] + list(new) + lines[i + 1:]


def call(lines, line):
    """How the check names the first line that is line of lines."""
    return "call %d, %r: " % (lines.index(line) + 1, line)


def row(system, lines, *printed, argv=ARGV):
    return system, argv, lines, list(printed)


OS2_FLAG_OPEN = "DosOpen %s 00000000 00000000 0001 00000040 00000000 -> 00000005" % BSY
DOS_FLAG_OPEN = "21 3D00 %s -> 0006" % BSY
DELETE_ON_CLOSE = "CreateFileA %s 80000000 00000003 1 3 04000020 00000000 -> 0000003C" % BSY
USAGE_DOS = ["21 3000", "21 4400", "21 2524", "21 4000", "21 4C00"]
# The DOS run where the .BSY flag's deletion meets a critical error, which
# the program's own handler takes: it ends the call with an error and takes
# DOS out of its critical state (AH=54h).
DOS_CRITICAL = after(RUNS["dos"], "21 4100 " + BSY, "21 5441")
DOS_NOT_FOUND = after(RUNS["dos"], "21 1A12", "21 4100 " + CSY)

FLAG_OPEN = after(RUNS["os2"], "DosFindClose 00000002", OS2_FLAG_OPEN, "DosQueryHType")
CLOSED_TWICE = after(RUNS["os2"], "DosClose 00000004", "DosClose 00000004")
NOT_FOUND = after(RUNS["os2"], "DosFindFirst %s 0000 -> -" % CSY, "DosDelete " + CSY)
MODE_C0 = instead(RUNS["os2"], RUNS["os2"][2], RUNS["os2"][2].replace(" 00000040 ", " 000000C0 "))
NO_INHERIT = instead(RUNS["windows"], RUNS["windows"][7], RUNS["windows"][7].replace(" 1 3 ", " 0 3 "))
SEARCH_OPEN = instead(RUNS["windows"], "FindClose 0073BFA8")

CASES = [
    # The landed programs.
    row("dos", RUNS["dos"]),
    row("dos", DOS_PLAIN),
    row("dos", DOS_CRITICAL),
    row("os2", RUNS["os2"]),
    row("windows", RUNS["windows"]),
    row("dos", instead(USAGE_DOS, "21 2524"), argv=["LINE1\\BUSY.1"]),

    # Each delete made twice.
    *[row(system, after(RUNS[system], delete, delete),
          "call %d, %r: deletes again what one search found: a delete made twice"
          % (RUNS[system].index(delete) + 2, delete))
      for system, delete in (("dos", "21 4100 " + BSY), ("os2", "DosDelete " + BSY),
                             ("windows", "DeleteFileA " + BSY))],

    # Each flag opened for reading before its delete, and never closed.
    row("os2", FLAG_OPEN,
        call(FLAG_OPEN, OS2_FLAG_OPEN) + "its handle 00000005 is not closed before call 11, %r"
        % ("DosDelete " + BSY),
        call(FLAG_OPEN, OS2_FLAG_OPEN) + "its handle 00000005 is never closed"),
    row("dos", after(RUNS["dos"], "21 1A00", "21 4300 " + BSY, DOS_FLAG_OPEN, "21 4400"),
        "call 15, %r: its handle 0006 is not closed before call 17, %r"
        % (DOS_FLAG_OPEN, "21 4100 " + BSY),
        "call 15, %r: its handle 0006 is never closed" % DOS_FLAG_OPEN),

    # The critical-error entry never installed, installed too late, and
    # installed in a run that ends at the usage text.
    row("dos", instead(RUNS["dos"], "21 2524"),
        "the INT 24h vector (21 2524) is never set between the zone test and the session "
        "flag file's open"),
    row("dos", after(instead(RUNS["dos"], "21 2524"), "21 5700", "21 2524"),
        "call 7, '21 2524': sets the INT 24h vector after the session flag file's open"),
    row("dos", USAGE_DOS,
        "call 3, '21 2524': sets the INT 24h vector in a run that ends at the usage text",
        argv=["LINE1\\BUSY.1"]),

    # A delete by another road: each flag opened with
    # FILE_FLAG_DELETE_ON_CLOSE and closed, no DeleteFileA.
    row("windows", instead(RUNS["windows"], "DeleteFileA " + BSY,
                           "GetFileAttributesA %s -> 00000020" % BSY, DELETE_ON_CLOSE,
                           "CloseHandle 0000003C"),
        "call 18, %r: opens with flags and attributes 04000020, not 00000020, "
        "GetFileAttributesA's result (FILE_FLAG_DELETE_ON_CLOSE deletes the file at its close)"
        % DELETE_ON_CLOSE),

    # The other flags and modes of an open, and a search left open.
    row("os2", MODE_C0, call(MODE_C0, MODE_C0[2]) + "opens with open mode 000000C0, not 00000040"),
    row("windows", NO_INHERIT, call(NO_INHERIT, NO_INHERIT[7]) + "opens with inheritable 0, not 1"),
    row("windows", SEARCH_OPEN,
        call(SEARCH_OPEN, "DeleteFileA " + BSY) + "deletes what a search still open found",
        call(SEARCH_OPEN, "FindFirstFileA %s -> -" % CSY) +
        "a search while the one before it is still open"),

    # A delete after a search that found nothing, a handle closed twice.
    row("os2", NOT_FOUND, call(NOT_FOUND, "DosDelete " + CSY) +
        "deletes what the last search did not find"),
    row("dos", DOS_NOT_FOUND, call(DOS_NOT_FOUND, "21 4100 " + CSY) +
        "deletes what the last search did not find"),
    row("os2", CLOSED_TWICE, "call 13, 'DosClose 00000004': closes a handle that no open of "
        "the run gave"),

    # A read after the session flag file's open failed.
    row("os2", ["DosQueryModuleName", "DosQueryHType",
                "DosOpen LINE1\\BUSY.1 00000000 00000000 0001 00000040 00000000 -> -",
                "DosRead", "DosWrite", "DosExit"],
        "the file read is never closed",
        "call 4, 'DosRead': reads, searches or deletes after the session flag file's open failed"),

    # The session flag file's time taken twice.
    row("os2", after(RUNS["os2"], "DosQueryFileInfo", "DosQueryFileInfo"),
        "the session flag file's time is not taken once between its open and its first read"),
]


class Check(unittest.TestCase):
    def test_each_fault_prints_its_line(self):
        for system, argv, lines, printed in CASES:
            with self.subTest(system=system, trace=lines):
                deletable = calls.flag_names(argv, SESSION, calls.width(system))
                self.assertEqual(calls.problems(system, lines, argv, deletable, True), printed)


if __name__ == "__main__":
    unittest.main()
