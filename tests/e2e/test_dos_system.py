"""What the DOS program meets of its system and only a parent's EXEC can
give it: the NUL device, command tails and environment blocks made byte
for byte and current directories of any depth (EXECRAW.COM runs UNFLAG.COM
with them), the densest tails; more flags than a program has handles; a
deletion that meets a critical error; and a DOSBox that overruns, which
the runner kills."""

import calendar
import os
import signal
import subprocess

import calls
from harness import (BANNER, RUN, USAGE, Case, cant_delete, dos_folder, kept, only, output,
                     too_long)

NODE = "OUTBOUND/006400C8"          # 2:100/200


@only("dos")
class NulDevice(Case):
    def test_the_nul_device_is_an_empty_session_flag(self):
        # DOS reads nothing from NUL, at once; a file of that name is not
        # what is opened.
        self.t.file(NODE + ".BSY")
        self.t.file("NUL", "AKA 2:100/200\n")
        for session in ("NUL", "nul", "OUTBOUND\\NUL"):
            with self.subTest(session=session):
                self.expect([session, "2", "OUTBOUND"], 0, "")
                self.assertEqual(self.t.files(), ["NUL", "OUTBOUND/", NODE + ".BSY"])


def tail_buffer(text, count=None):
    """The 128 bytes of a command tail as EXEC takes it: the count (the
    length of text up to its CR, unless given), the text, zeros."""
    if count is None:
        count = text.index(b"\r") if b"\r" in text else len(text)
    assert len(text) <= 127
    return (bytes([count]) + text).ljust(128, b"\0")


def big_env(size, last):
    """An environment block of size bytes: one long variable, then the
    string last and the empty string that closes the block."""
    fill = size - len(last) - 2 - len(b"A=") - 1
    return b"A=" + b"x" * fill + b"\0" + last + b"\0\0"


@only("dos")
class Exec(Case):
    """UNFLAG.COM started by EXECRAW.COM with a tail and an environment
    block given byte for byte; its report follows the program's output."""

    def setUp(self):
        super().setUp()
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")

    def run_exec(self, tail, env=b"TZ=UTC\0\0", places=()):
        self.t.file("EXEC.DAT", tail + env)
        # The arguments as the program reads them: the tail's counted
        # text, up to its carriage return.
        text = tail[1:1 + tail[0]].split(b"\r")[0].decode("latin-1")
        return self.t.run("D:\\UNFLAG.COM", "EXEC.DAT", *places,
                          argv=calls.arguments(text, "dos"),
                          extra_env={"UNFLAG_PROGRAM": "dos/EXECRAW.COM"})

    def expect_exec(self, tail, status, text, env=b"TZ=UTC\0\0", places=()):
        """places: the current directories and drive that EXECRAW.COM
        leaves the program (its PLACE arguments)."""
        got, out = self.run_exec(tail, env, places)
        body = text if isinstance(text, bytes) else output(text)
        self.assertEqual(out, BANNER + body + output("child status %04X\n" % status))
        self.assertEqual(got, 0)

    def flags_left(self):
        return self.t.files(NODE)

    def test_tails_that_command_com_never_passes(self):
        cases = [
            # No blank before the first argument: it is whole.
            (tail_buffer(b"LINE1\\BUSY.1 2 OUTBOUND\r"), []),
            # The tail ends at its CR: what stands behind it, a line feed
            # and more words, is not read, though the count takes it in.
            (tail_buffer(b" LINE1\\BUSY.1 2 OUTBOUND\r\n 9 9", count=30), []),
            # A line feed before the CR separates nothing: OUTBOUND<LF>9
            # names no directory.
            (tail_buffer(b" LINE1\\BUSY.1 2 OUTBOUND\n9\r"), [NODE + ".BSY"]),
            # The count ends the tail before its CR.
            (tail_buffer(b" LINE1\\BUSY.1 2 OUTBOUND 9 9\r", count=24), []),
        ]
        for tail, left in cases:
            with self.subTest(tail=tail[:tail[0] + 2]):
                self.t.file(NODE + ".BSY")
                self.expect_exec(tail, 0, "")
                self.assertEqual(self.flags_left(), left)

    def test_a_tail_of_127_characters_holds_64_arguments(self):
        # The most that the tail can hold, with no room for its CR: 64
        # one-letter arguments, each with its place in the vector.
        self.expect_exec(tail_buffer(b"x " * 63 + b"x"), 6, USAGE)

    def april_pair(self):
        """A session flag and a flag 2 seconds apart when daylight saving
        is on, 3602 when it is off: removed when on, kept when off."""
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n",
                    when=calendar.timegm((1999, 4, 4, 1, 59, 58)))
        self.t.file(NODE + ".BSY", when=calendar.timegm((1999, 4, 4, 3, 0, 0)))

    def test_tz_as_a_parent_passes_it(self):
        on = (0, "", [])
        off = (1, kept("OUTBOUND\\006400C8.BSY", "2:100/200.0"), [NODE + ".BSY"])
        tail = tail_buffer(b" LINE1\\BUSY.1 2 OUTBOUND\r")
        cases = [
            # The value runs to its NUL: byte 01h is part of it, and EDT
            # behind it turns daylight saving on.
            (b"TZ=EST5\x01EDT\0\0", tail, on),
            (b"TZ=EST5\0\0", tail, off),
            # A variable before TZ is passed over up to its NUL, not to
            # the byte 01h in its value.
            (b"A=\x01\0TZ=EST5\0\0", tail, off),
            # A string that begins with byte 01h is a string like any other.
            (b"\x01X=1\0TZ=EST5\0\0", tail, off),
            # The search ends at the empty string that closes the block: a
            # TZ=EST5 in the program's memory behind it (in its command
            # tail's buffer, behind the CR) is not taken.
            (b"A=1\0\0", tail_buffer(b" LINE1\\BUSY.1 2 OUTBOUND\r\0TZ=EST5\0"), on),
            # TZ behind 8 KB of other variables, and at the end of the
            # largest block that the runner's EXEC passes on (32,686 bytes,
            # 82 short of the 32 KB that DOS takes): found all the same.
            (big_env(8300, b"TZ=EST5"), tail, off),
            (big_env(32686, b"TZ=EST5"), tail, off),
            (big_env(32686, b"TZ=EST5EDT"), tail, on),
        ]
        for env, tail, (status, text, left) in cases:
            with self.subTest(env=env, tail=tail[:40]):
                self.april_pair()
                self.expect_exec(tail, status, text, env=env)
                self.assertEqual(self.flags_left(), left)

    def test_full_paths_from_the_current_directories_a_parent_leaves(self):
        # MS-DOS names a flag by a full path of at most 79 characters: the
        # drive, a backslash, the current directory of that drive for a
        # relative path, the path, "." and ".." resolved.  A flag past it
        # is reported as too long and left.  Here a parent has made a
        # folder the current directory of C: (and, where it says so, E:
        # the current drive); the node's flag takes 13 characters behind
        # the outbound.
        node = too_long("2:100/200.0")
        deep54, deep55 = dos_folder(54), dos_folder(55)
        out61, out63, out64 = dos_folder(61), dos_folder(63), dos_folder(64)
        cases = [
            # (current folder of C:, the other places, outbound as typed,
            # the outbound in the tree, status, text)
            # C:\ + 54 + \OUTBOUND\006400C8.BSY: 79 in full, 21 as given; then 80.
            (deep54, (), "OUTBOUND", deep54 + "/OUTBOUND", 0, ""),
            (deep55, (), "OUTBOUND", deep55 + "/OUTBOUND", 2, node),
            # The same with C: named, from E:, where nothing is that deep.
            (deep54, ("E:",), "C:OUTBOUND", deep54 + "/OUTBOUND", 0, ""),
            (deep55, ("E:",), "C:OUTBOUND", deep55 + "/OUTBOUND", 2, node),
            # ".." takes back the last folder of the current one, not the
            # first: C:\Z + \ + 61 + 13 = 79 in full.
            ("Z/AAAAAAAA.AAA", (), "..\\" + out61, "Z/" + out61, 0, ""),
            # ".." one below the root leads to the root: 79 as given, 79 in full.
            ("AAAAAAAA.AAA", (), "..\\" + out63, out63, 0, ""),
            # A drive that is not there holds no flag: nothing to measure,
            # though C:\ and the path would be 80.
            ("", (), "Q:" + out64, None, 0, ""),
        ]
        for here, places, typed, outbound, status, text in cases:
            with self.subTest(current=here, places=places, outbound=typed):
                flag = outbound and self.t.file(outbound + "/006400C8.BSY")
                if here:
                    self.t.dir(here)
                    places = ("C:\\" + here.replace("/", "\\"),) + places
                tail = tail_buffer((" C:\\LINE1\\BUSY.1 2 %s\r" % typed.replace("/", "\\"))
                                   .encode())
                self.expect_exec(tail, status, text, places=places)
                if flag:
                    self.assertEqual(flag.exists(), status != 0)


def outbound(t, nodes):
    """A session flag file that lists 2:100/N for each N of nodes, and both
    flags of each, as old as it: all of them stale."""
    t.file("LINE1/BUSY.1", "".join("AKA 2:100/%d\r\n" % n for n in nodes))
    flags = ["OUTBOUND/0064%04X.%s" % (n, ext) for n in nodes for ext in ("BSY", "CSY")]
    for f in flags:
        t.file(f)
    return flags


@only("dos")
class Handles(Case):
    def test_more_flags_than_a_program_has_handles(self):
        # DOS gives a program 20 handles, 5 of them taken and one the
        # session flag file's: a handle kept per flag would run out at the
        # 15th.  80 flags of 40 addresses all go.
        outbound(self.t, range(200, 240))
        self.expect(["LINE1\\BUSY.1", "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files("OUTBOUND/0"), [])


@only("dos")
class CriticalError(Case):
    def test_a_deletion_that_meets_a_critical_error(self):
        # The watcher raises interrupt 24h, as on a write-protected disk,
        # for the flags that the runner marks: the program's own handler
        # takes it (no question is put, which would leave the run waiting
        # for a key), the flag is reported as any that cannot be deleted,
        # and the sweep goes on.  A marked name that is not there meets
        # nothing.
        flags = outbound(self.t, (200, 201, 202))
        self.t.path(flags[3]).unlink()
        marked = ["OUTBOUND\\006400C9.BSY", "OUTBOUND\\006400C9.CSY", "OUTBOUND\\006400CA.CSY"]
        self.expect(["LINE1\\BUSY.1", "2", "OUTBOUND"], 2,
                    cant_delete(marked[0], "2:100/201.0") + cant_delete(marked[2], "2:100/202.0"),
                    extra_env={"UNFLAG_DOS_CRITICAL": " ".join(marked)})
        self.assertEqual(self.t.files("OUTBOUND/0"), [flags[2], flags[5]])


@only("dos")
class DensestTails(Case):
    def test_one_letter_arguments_typed_at_the_prompt(self):
        # 44 in 88 characters, which any prompt takes, and 63 in the 126
        # that COMMAND.COM passes at most: the vector holds them all.
        for n in (44, 63):
            with self.subTest(arguments=n):
                self.expect(["x"] * n, 6, USAGE)


@only("dos")
class Overrun(Case):
    """A run that does not end: DOSBox takes no notice of TERM while one of
    its own commands runs, so the runner kills it; and a file that it
    writes for ever stops at the runner's cap."""

    def run_batch(self, line, limit):
        bat = self.t.file("HANG.BAT", b"@echo off\r\n" + line + b"\r\n")
        p = subprocess.Popen(
            [str(RUN), "dos"], cwd=self.t.root, start_new_session=True,
            env=dict(os.environ, UNFLAG_DOS_BATCH=str(bat), UNFLAG_DOS_TIMEOUT=str(limit)),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            _, err = p.communicate(timeout=limit + 30)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            self.fail("the runner did not end DOSBox")
        return p.returncode, err

    def test_a_run_past_the_time_limit_is_killed(self):
        status, err = self.run_batch(b"type nul > nul", 2)
        self.assertEqual(status, 125)
        self.assertIn(b"DOSBox did not finish within 2 seconds", err)

    def test_a_file_that_grows_for_ever_is_stopped(self):
        status, err = self.run_batch(b"type nul > C:\\FILL", 30)
        self.assertEqual(status, 125)
        self.assertIn(b"64 MB", err)
        # The file stays as DOSBox wrote it, up to the cap: the runner
        # deletes no file, whoever made it.
        self.assertEqual(self.t.path("FILL").stat().st_size, 64 << 20)
