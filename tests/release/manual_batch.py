"""What the tests of the manual's batch files share: a block as the manual
prints it, the scratch C:\\T-MAIL of a crashed line for each status that a
sysop can meet, and the log that SWEEP must leave for each."""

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
from harness import (BANNER, T0, bad_address, cant_delete, cant_open, kept,  # noqa: E402
                     output, too_long)

SESSION = "FLAGS/BUSY.1"
FLAG = "OUTBOUND/006400C8.BSY"      # of 2:100/200
AKA = (b"AKA 2:100/200\r\n", T0)

# label: (the systems it is made on, None for all; the files of T-MAIL
# {path: (data, stamp), or None for a directory}; the read-only ones;
# UNFLAG's messages, with %(t)s for T-MAIL as the batch names it; SWEEP's
# own line or None; the files the run deletes).
CRASHES = {
    "0, a stale flag": (
        None, {SESSION: AKA, FLAG: (b"", T0)}, [], "", None, [FLAG]),
    "1, another line's flag": (
        None, {SESSION: AKA, FLAG: (b"", T0 + 600)}, [],
        kept("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"), None, []),
    "2, a read-only flag": (
        ("dos", "windows"), {SESSION: AKA, FLAG: (b"", T0)}, [FLAG],
        cant_delete("%(t)s\\OUTBOUND\\006400C8.BSY", "2:100/200.0"),
        "delete the flag above by hand.", []),
    "2, a zone that DOS cannot name": (
        ("dos",), {SESSION: (b"AKA 4096:1/1\r\n", T0)}, [], too_long("4096:1/1.0"),
        "delete the flag above by hand.", []),
    "3, a malformed address": (
        None, {SESSION: (b"AKA 2:100/200@fidonet\r\n", T0)}, [],
        bad_address("2:100/200@fidonet"), "a malformed AKA line in BUSY.1.", []),
    "4, no session flag file": (
        None, {}, [], "", None, []),
    # A directory is there by IF EXIST (of DOSBox and of cmd) and cannot
    # be opened as a file.
    "4, a session flag file that cannot be opened": (
        None, {SESSION: None}, [], cant_open("%(t)s\\FLAGS\\BUSY.1"),
        "BUSY.1 is there but unread.", []),
}


def crashes(system):
    """The crashes of CRASHES that can be made on system: label, then the
    files, the read-only ones, the messages, SWEEP's line, the deleted."""
    for label, (systems, *case) in CRASHES.items():
        if systems is None or system in systems:
            yield label, case


def unpack(test_class, program):
    """The release archive made afresh and program unpacked from it into a
    folder of its own, for the tests of test_class: (that folder, the
    manual's text)."""
    tmp = tempfile.TemporaryDirectory(prefix="unflag-release-")
    test_class.addClassCleanup(tmp.cleanup)
    unpacked = Path(tmp.name) / "unpacked"
    archive = make_archive(Path(tmp.name) / "dist")
    with zipfile.ZipFile(archive) as zf:
        zf.extract(program, unpacked)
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


def log_pattern(printed, branch, dated):
    """The log of one run of SWEEP 1: its line, UNFLAG's banner and
    messages, and its own line when the status asks for one.  A dated line
    begins with a date of this year and a time; the blank that a command
    processor leaves before >> is allowed."""
    stamp = rb"[^\r\n]*\b%d\b[^\r\n]* " % time.gmtime().tm_year if dated else b""
    pattern = stamp + rb"SWEEP 1 ?\r\n" + re.escape(BANNER + output(printed))
    if branch:
        pattern += stamp + re.escape(("SWEEP: " + branch).encode()) + rb" ?\r\n"
    return re.compile(pattern)
