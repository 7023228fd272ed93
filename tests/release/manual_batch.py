"""What the tests of the manual's batch files share: a block as the manual
prints it, the scratch C:\\T-MAIL of a crashed line for each status that a
sysop can meet and for each mistake in the setup that the batch file can
see, and the log that SWEEP must leave for each."""

import calendar
import collections
import os
import re
import shutil
import sys
import tempfile
import time
import zipfile
from pathlib import Path

from release_run import ROOT, make_archive

sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import (BANNER, T0, USAGE, bad_address, cant_delete, cant_open,  # noqa: E402
                     kept, output, too_long)

SESSION = "FLAGS/BUSY.1"
FLAG = "OUTBOUND/006400C8.BSY"      # of 2:100/200
AKA = (b"AKA 2:100/200\r\n", T0)
# The first moment whose stamp Windows cannot give as a DOS time.
PAST_2107 = calendar.timegm((2108, 1, 1, 0, 0, 0))
# The program's arguments in the batch files, and their setup lines.
LINE_ARGS = b" %SWEEPF%\\BUSY.%1 %SWEEPZ% %SWEEPO% %2 "
SET_FLAGS = b"SET SWEEPF=C:\\T-MAIL\\FLAGS\r\n"
SET_OUTBOUND = b"SET SWEEPO=C:\\T-MAIL\\OUTBOUND\r\n"
SET_TZ = b"SET TZ=CET-1\r\n"
# SWEEP's own lines: a text, or (the systems that write it, the text).
NOSTART = "no banner above: %(p)s could not start."
BADAKA = ((("dos",), "a malformed AKA line (no banner: a failed start)."),
          (("os2", "windows"), "a malformed AKA line in BUSY.1."))
BYHAND = ("delete each .BSY/.CSY that no line uses, named",
          "by \"Can't\", \"unknown\" or \"too long\" above.")
NOFLAG = ("no BUSY.1: a clean end, or SWEEPF is wrong.",)
ENDS_IN = ("SWEEPO ends in / or \\: give the folder alone.",)
SPACE = ("a space or a quote in SWEEPF or SWEEPO: %(p)s not run.",)
OTHER = "OUTBOUND/006400C9.BSY"     # of 2:100/201
# The flag of 3:100/200, in the outbound of zone 3 beside the main one.
ZONE3 = "OUTBOUND.003/006400C8.BSY"
TWO_ZONES = (b"AKA 2:100/200\r\nAKA 3:100/200\r\n", T0)
# 2 seconds before 2:00 on the first Sunday of April 2026, where the
# program's daylight rule begins (the clocks of Europe changed a week
# before), as every runner here shows it with TZ=UTC outside.
SPRING = calendar.timegm((2026, 4, 5, 1, 59, 58))
RULE_ON = (SET_TZ, b"SET TZ=CET-1CEST\r\n")


def usage():
    """The usage text, as a message of CRASHES."""
    return USAGE.decode("ascii").replace("\r\n", "\n").replace("%", "%%")


# A crash: UNFLAG's status, or None when it does not run; the systems it
# is made on (None for all); the files of T-MAIL {path: (data, stamp), or
# None for a directory}; the read-only ones; UNFLAG's messages after its
# banner, with %(t)s for T-MAIL as the batch names it, or bytes for what
# stands in for UNFLAG, or None when nothing was printed; SWEEP's own lines
# after them, with %(p)s for the program and %(b)s for the batch file; the
# files the run deletes; the sysop's mistake in the batch file, (its text,
# what he wrote), or None; the KB that DOS's LOADFIX takes before the run;
# SWEEP's lines before UNFLAG's; the batch file's arguments.
Crash = collections.namedtuple(
    "Crash", "status systems files read_only printed sweep deleted mistake loadfix before args",
    defaults=(None, 0, (), ("1",)))

CRASHES = {
    "a stale flag": Crash(
        0, None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", (), [FLAG]),
    # The kept flag's report is the whole story: no line of SWEEP's.
    "another line's flag": Crash(
        1, None, {SESSION: AKA, FLAG: (b"", T0 + 600)}, [],
        kept("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), (), []),
    "a read-only flag": Crash(
        2, ("dos", "windows"), {SESSION: AKA, FLAG: (b"", T0)}, [FLAG],
        cant_delete("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), BYHAND, []),
    # The log must not send the sysop to the other line's flag.
    "a read-only flag and another line's": Crash(
        2, ("dos", "windows"),
        {SESSION: (b"AKA 2:100/200\r\nAKA 2:100/201\r\n", T0), FLAG: (b"", T0),
         OTHER: (b"", T0 + 600)}, [FLAG],
        cant_delete("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0")
        + kept("%(t)s\\OUTBOUND\\006400C9.BSY", "2:100/201.0"), BYHAND, []),
    "a zone that DOS cannot name": Crash(
        2, ("dos",), {SESSION: (b"AKA 4096:1/1\r\n", T0)}, [], too_long("4096:1/1.0"),
        BYHAND, []),
    "a session flag stamped after 2107": Crash(
        2, ("windows",), {SESSION: (AKA[0], PAST_2107), FLAG: (b"", T0)}, [],
        "Can't read the time of %(t)s\\FLAGS\\BUSY.1!\n"
        "Age of %(t)s\\OUTBOUND\\006400C8.BSY for 2:100/200.0 unknown!\n", BYHAND, []),
    "a malformed address": Crash(
        3, None, {SESSION: (b"AKA 2:100/200@fidonet\r\n", T0)}, [],
        bad_address("2:100/200@fidonet"), BADAKA, []),
    # LOADFIX leaves about 41 KB of the 64 KB that UNFLAG.COM needs.
    "too little memory to start": Crash(
        3, ("dos",), {SESSION: AKA, FLAG: (b"", T0)}, [], None, BADAKA, [], loadfix=590),
    # What a program that cannot start does on Windows: nothing printed,
    # status 1.
    "a program that could not start": Crash(
        1, ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], None, (NOSTART,), [],
        mistake=(b"UNFLAGN" + LINE_ARGS, b"CMD /C EXIT 1 ")),
    "no session flag file": Crash(
        4, None, {}, [], "", NOFLAG, []),
    # A directory is there by IF EXIST (of DOSBox and of cmd) and cannot
    # be opened as a file.
    "a session flag file that cannot be opened": Crash(
        4, None, {SESSION: None}, [], cant_open("%(t)s\\FLAGS\\BUSY.1"),
        ("BUSY.1 is there but unread.",), []),
    # "Illegal default zone." has no line end: the batch ends its line.
    "a default zone of 0": Crash(
        5, None, {SESSION: AKA, FLAG: (b"", T0)}, [], "Illegal default zone.\n",
        ("fix %(p)s's line in %(b)s.",), [],
        mistake=(b"SET SWEEPZ=2\r\n", b"SET SWEEPZ=0\r\n")),
    "the outbound left out": Crash(
        6, None, {SESSION: AKA, FLAG: (b"", T0)}, [], usage(),
        ("fix %(p)s's line in %(b)s.",), [],
        mistake=(LINE_ARGS, LINE_ARGS.replace(b" %SWEEPO%", b""))),
    # A status that UNFLAG never gives, after its banner: it was stopped.
    "a program stopped after its banner": Crash(
        7, ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [],
        b"UNFLAGN - kill busy flags after crash.\r\n",
        ("%(p)s broke off: its status is none of 0 to 6.",), [],
        mistake=(b"UNFLAGN" + LINE_ARGS,
                 b'CMD /C "ECHO UNFLAGN - kill busy flags after crash.& EXIT 7" ')),
    # cmd's status for a program that it cannot find.
    "a program not on the PATH": Crash(
        9009, ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], None,
        ("cmd found no %(p)s: put %(p)s.EXE on the PATH.",), [],
        mistake=(b"UNFLAGN" + LINE_ARGS, b"UNFLAGX" + LINE_ARGS)),
    # Section 11's table: with the batch file's TZ no rule counts, and a
    # flag 2 seconds after the session flag across 2:00 on the rule's
    # spring date goes, one an hour after it stays as another line's; the
    # rule on where the clocks did not change then does the opposite and
    # deletes the live flag.
    "2 seconds apart across the rule's 2:00, TZ as shipped": Crash(
        0, None, {SESSION: (AKA[0], SPRING), FLAG: (b"", SPRING + 2)}, [], "", (), [FLAG]),
    "2 seconds apart across the rule's 2:00, the rule on": Crash(
        1, None, {SESSION: (AKA[0], SPRING), FLAG: (b"", SPRING + 2)}, [],
        kept("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), (), [], mistake=RULE_ON),
    "an hour apart across the rule's 2:00, TZ as shipped": Crash(
        1, None, {SESSION: (AKA[0], SPRING), FLAG: (b"", SPRING + 3601)}, [],
        kept("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), (), []),
    "an hour apart across the rule's 2:00, the rule on (a live flag deleted)": Crash(
        0, None, {SESSION: (AKA[0], SPRING), FLAG: (b"", SPRING + 3601)}, [], "", (), [FLAG],
        mistake=RULE_ON),
    # The sysop's setup mistakes that the batch file sees and names.
    "a session flag folder that is not there": Crash(
        4, None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", NOFLAG, [],
        mistake=(SET_FLAGS, SET_FLAGS.replace(b"FLAGS", b"FLAGZ")),
        before=("SWEEPF is not there.",)),
    "an outbound that is not there": Crash(
        0, None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", (), [],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUNX")),
        before=("SWEEPO is not there.",)),
    # An outbound that ends in a separator: UNFLAG takes one backslash
    # off and no more, and with a slash or a second backslash it looks for
    # the other zones' flags in the wrong place.
    "an outbound that ends in a slash": Crash(
        0, None, {SESSION: TWO_ZONES, FLAG: (b"", T0), ZONE3: (b"", T0)}, [], "", (), [FLAG],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUND/")),
        before=ENDS_IN),
    "an outbound that ends in two backslashes": Crash(
        0, None, {SESSION: TWO_ZONES, FLAG: (b"", T0), ZONE3: (b"", T0)}, [], "", (), [FLAG],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUND\\\\")),
        before=ENDS_IN),
    "an outbound that ends in one backslash": Crash(
        0, None, {SESSION: TWO_ZONES, FLAG: (b"", T0), ZONE3: (b"", T0)}, [], "", (),
        [FLAG, ZONE3],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUND\\")),
        before=ENDS_IN),
    # A path with a space, quoted or not, which only NT's cmd can see: the
    # batch file runs nothing.
    "a session flag folder with a space": Crash(
        None, ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], None, (), [],
        mistake=(SET_FLAGS, SET_FLAGS.replace(b"FLAGS", b"MY FLAGS")), before=SPACE),
    "a quoted outbound with a space": Crash(
        None, ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], None, (), [],
        mistake=(SET_OUTBOUND, b'SET SWEEPO="C:\\T-MAIL\\OUT BOUND"\r\n'), before=SPACE),
    "a quoted outbound": Crash(
        None, ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], None, (), [],
        mistake=(SET_OUTBOUND, b'SET SWEEPO="C:\\T-MAIL\\OUTBOUND"\r\n'), before=SPACE),
    # The second argument goes on to UNFLAG as difftime: -1 deletes a flag
    # an hour off.
    "a difftime of -1 after the line number": Crash(
        0, None, {SESSION: AKA, FLAG: (b"", T0 + 3600)}, [], "", (), [FLAG], args=("1", "-1")),
    # CALL SWEEP with no line number: UNFLAG is not run, nothing goes.
    "no line number": Crash(
        None, None, {SESSION: AKA, FLAG: (b"", T0)}, [], None, (), [],
        before=("no line number: CALL %(b)s n for line n.",), args=()),
}


def crashes(system):
    """The crashes of CRASHES that can be made on system: label, Crash."""
    for label, crash in CRASHES.items():
        if crash.systems is None or system in crash.systems:
            yield label, crash


def with_mistake(text, crash):
    """The batch file text with the crash's mistake in it."""
    if crash.mistake is None:
        return text
    wrong, written = crash.mistake
    assert text.count(wrong) == 1, "the batch file's line %r has changed" % wrong
    return text.replace(wrong, written)


def unpack(test_class, *members):
    """The release archive made afresh and members unpacked from it into a
    folder of their own, for the tests of test_class: (that folder, the
    manual's text)."""
    tmp = tempfile.TemporaryDirectory(prefix="unflag-release-")
    test_class.addClassCleanup(tmp.cleanup)
    unpacked = Path(tmp.name) / "unpacked"
    archive = make_archive(Path(tmp.name) / "dist")
    with zipfile.ZipFile(archive) as zf:
        for member in members:
            zf.extract(member, unpacked)
    return unpacked, manual_text(archive)


def manual_text(archive):
    """UNFLAG.DOC of the archive, with Unix line ends."""
    with zipfile.ZipFile(archive) as zf:
        return zf.read("UNFLAG.DOC").decode("ascii").replace("\r\n", "\n")


def manual_block(text, first):
    """The lines of the indented block of the manual whose first line
    matches the pattern first, as a batch file (CR LF) without the indent."""
    m = re.search(r"(?m)^    %s\n(?:    .*\n)*" % first, text)
    assert m, "the manual has no block that begins with " + first
    return "".join(line[4:] + "\r\n" for line in m.group().splitlines()).encode("ascii")


def make_tmail(root, files, read_only=()):
    """root/T-MAIL with FLAGS and OUTBOUND, and files {path: (data, stamp)
    or None for a directory} in it, with the folders they lie in."""
    tmail = root / "T-MAIL"
    (tmail / "FLAGS").mkdir(parents=True)
    (tmail / "OUTBOUND").mkdir()
    for rel, made in files.items():
        p = tmail / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        if made is None:
            p.mkdir()
            continue
        data, stamp = made
        p.write_bytes(data)
        os.utime(p, (stamp, stamp))
    for rel in read_only:
        (tmail / rel).chmod(0o444)
    return tmail


def left_files(tmail):
    """The files (not directories) below T-MAIL, as relative paths."""
    return sorted(p.relative_to(tmail).as_posix() for p in tmail.rglob("*") if p.is_file())


def scratch(test):
    """A scratch directory, removed after the test, read-only files too."""
    root = Path(tempfile.mkdtemp(prefix="unflag-manual-"))
    test.addCleanup(shutil.rmtree, root, ignore_errors=True)
    return root


def sweep_lines(lines, system):
    """The texts of SWEEP's lines that the batch file of system writes."""
    for line in lines:
        if isinstance(line, str):
            yield line
        elif system in line[0]:
            yield line[1]


def log_pattern(crash, tmail, program, batch, system, dated):
    """The log of one run of SWEEP after crash on system: its line, its
    lines on the setup, UNFLAG's banner and messages (tmail as the batch
    names T-MAIL), and SWEEP's own lines, each ending in CR LF.  A dated
    line begins with a date of this year and a time; the blanks that a
    command processor leaves before >> are allowed."""
    stamp = rb"[^\r\n]*\b%d\b[^\r\n]* " % time.gmtime().tm_year if dated else b""
    pattern = stamp + b"".join([b"SWEEP"] + [b" " + a.encode() for a in crash.args]) + rb" *\r\n"
    names = {"p": program, "b": batch}

    def own(lines):
        out = b""
        for line in sweep_lines(lines, system):
            out += stamp + re.escape(("SWEEP: " + line % names).encode()) + rb" ?\r\n"
        return out
    pattern += own(crash.before)
    if isinstance(crash.printed, bytes):
        pattern += re.escape(crash.printed)
    elif crash.printed is not None:
        pattern += re.escape(BANNER + output(crash.printed % {"t": tmail}))
    pattern += own(crash.sweep)
    return re.compile(pattern)
