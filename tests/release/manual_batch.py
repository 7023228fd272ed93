"""What the tests of the manual's batch files share: a block as the manual
prints it, the scratch C:\\T-MAIL of a crashed line for each status that a
sysop can meet, and the log that SWEEP must leave for each."""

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
# The program's line in the batch files, and its setup lines.
LINE_ARGS = b" %SWEEPF%\\BUSY.%1 %SWEEPZ% %SWEEPO% >> UNFLAG.LOG"
SET_FLAGS = b"SET SWEEPF=C:\\T-MAIL\\FLAGS\r\n"
SET_OUTBOUND = b"SET SWEEPO=C:\\T-MAIL\\OUTBOUND\r\n"
# SWEEP's own lines: a text, or (the systems that write it, the text).
CMD = ("os2", "windows")
NOSTART = "no banner above: %(p)s could not start."
BADAKA = ("banner above: a malformed AKA line in BUSY.1.", (("dos",), NOSTART))
BYHAND = ("delete each .BSY/.CSY that no line uses, named",
          "by \"Can't\", \"unknown\" or \"too long\" above.")
NOFLAG = ("no BUSY.1: a clean end, or SWEEPF is wrong.",)
OTHER = "OUTBOUND/006400C9.BSY"     # of 2:100/201


def usage():
    """The usage text, as a message of CRASHES."""
    return USAGE.decode("ascii").replace("\r\n", "\n").replace("%", "%%")


# A crash: the systems it is made on (None for all); the files of T-MAIL
# {path: (data, stamp), or None for a directory}; the read-only ones;
# UNFLAG's messages, with %(t)s for T-MAIL as the batch names it, or None
# when UNFLAG printed nothing; SWEEP's own lines after them, with %(p)s
# for the program and %(b)s for the batch file; the files the run
# deletes; the sysop's mistake in the batch file, (its text, what he
# wrote), or None; the KB that DOS's LOADFIX takes before the run;
# SWEEP's lines before UNFLAG's; the batch file's arguments.
Crash = collections.namedtuple(
    "Crash", "systems files read_only printed sweep deleted mistake loadfix before args",
    defaults=(None, 0, (), ("1",)))

CRASHES = {
    "0, a stale flag": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", (), [FLAG]),
    "1, another line's flag": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0 + 600)}, [],
        kept("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), ((CMD, NOSTART),), []),
    "2, a read-only flag": Crash(
        ("dos", "windows"), {SESSION: AKA, FLAG: (b"", T0)}, [FLAG],
        cant_delete("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), BYHAND, []),
    # The log must not send the sysop to the other line's flag.
    "2, a read-only flag and another line's": Crash(
        ("dos", "windows"),
        {SESSION: (b"AKA 2:100/200\r\nAKA 2:100/201\r\n", T0), FLAG: (b"", T0),
         OTHER: (b"", T0 + 600)}, [FLAG],
        cant_delete("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0")
        + kept("%(t)s\\OUTBOUND\\006400C9.BSY", "2:100/201.0"), BYHAND, []),
    "2, a zone that DOS cannot name": Crash(
        ("dos",), {SESSION: (b"AKA 4096:1/1\r\n", T0)}, [], too_long("4096:1/1.0"),
        BYHAND, []),
    "2, a session flag stamped after 2107": Crash(
        ("windows",), {SESSION: (AKA[0], PAST_2107), FLAG: (b"", T0)}, [],
        "Can't read the time of %(t)s\\FLAGS\\BUSY.1!\n"
        "Age of %(t)s\\OUTBOUND\\006400C8.BSY for 2:100/200.0 unknown!\n", BYHAND, []),
    "3, a malformed address": Crash(
        None, {SESSION: (b"AKA 2:100/200@fidonet\r\n", T0)}, [],
        bad_address("2:100/200@fidonet"), BADAKA, []),
    # LOADFIX leaves about 41 KB of the 64 KB that UNFLAG.COM needs.
    "3, too little memory to start": Crash(
        ("dos",), {SESSION: AKA, FLAG: (b"", T0)}, [], None, BADAKA, [], loadfix=590),
    "4, no session flag file": Crash(
        None, {}, [], "", NOFLAG, []),
    # A directory is there by IF EXIST (of DOSBox and of cmd) and cannot
    # be opened as a file.
    "4, a session flag file that cannot be opened": Crash(
        None, {SESSION: None}, [], cant_open("%(t)s\\FLAGS\\BUSY.1"),
        ("BUSY.1 is there but unread.",), []),
    # "Illegal default zone." has no line end: the batch ends its line.
    "5, a default zone of 0": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], "Illegal default zone.\n",
        ("fix %(p)s's line in %(b)s.",), [],
        mistake=(b"SET SWEEPZ=2\r\n", b"SET SWEEPZ=0\r\n")),
    "6, the outbound left out": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], usage(),
        ("fix %(p)s's line in %(b)s.",), [],
        mistake=(LINE_ARGS, LINE_ARGS.replace(b" %SWEEPO%", b""))),
    # The sysop's setup mistakes that the batch file sees and names.
    "4, a session flag folder that is not there": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", NOFLAG, [],
        mistake=(SET_FLAGS, SET_FLAGS.replace(b"FLAGS", b"FLAGZ")),
        before=("SWEEPF is not there.",)),
    "0, an outbound that is not there": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", (), [],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUNX")),
        before=("SWEEPO is not there.",)),
    # An outbound that ends in a separator that UNFLAG does not take off:
    # other zones' flags would be looked for in the wrong place.  Only NT's
    # cmd can look at the end of a variable.
    "0, an outbound that ends in a slash": Crash(
        ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], "", (), [FLAG],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUND/")),
        before=("SWEEPO ends in / or \\\\: give the folder alone.",)),
    "0, an outbound that ends in two backslashes": Crash(
        ("windows",), {SESSION: AKA, FLAG: (b"", T0)}, [], "", (), [FLAG],
        mistake=(SET_OUTBOUND, SET_OUTBOUND.replace(b"OUTBOUND", b"OUTBOUND\\\\")),
        before=("SWEEPO ends in / or \\\\: give the folder alone.",)),
    # CALL SWEEP with no line number: UNFLAG is not run, nothing goes.
    "0, no line number": Crash(
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], None, (), [],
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
    or None for a directory} in it."""
    tmail = root / "T-MAIL"
    (tmail / "FLAGS").mkdir(parents=True)
    (tmail / "OUTBOUND").mkdir()
    for rel, made in files.items():
        p = tmail / rel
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
    if crash.printed is not None:
        pattern += re.escape(BANNER + output(crash.printed % {"t": tmail}))
    pattern += own(crash.sweep)
    return re.compile(pattern)
