"""The release archive as the unzippers of DOS, OS/2 and Windows and a BBS
see it: its members and their headers (through zipfile and byte by byte),
the programs in it, FILE_ID.DIZ and UNFLAG.DOC, and that it comes out the
same on every run."""

import calendar
import io
import re
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib
from pathlib import Path

from release_run import BUILD, MEMBERS, ROOT, archive_name, commit_epoch, make_archive

sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402  (the program's usage text)
from harness import VERSION  # noqa: E402

# A moment on an odd second: the archive must round it down to an even one.
EPOCH = calendar.timegm((2020, 6, 15, 12, 34, 57))
EPOCH_DOS = (2020, 6, 15, 12, 34, 56)


def dos_stamp(epoch):
    t = time.gmtime(epoch)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)


def dos_words(date_time):
    y, mo, d, h, mi, s = date_time
    return (h << 11) | (mi << 5) | (s // 2), ((y - 1980) << 9) | (mo << 5) | d


class Archives:
    """The archives that the tests look at, each made once."""
    dir = None
    cache = {}

    @classmethod
    def get(cls, key, epoch=None):
        if key not in cls.cache:
            cls.cache[key] = make_archive(cls.out(key), epoch).read_bytes()
        return cls.cache[key]

    @classmethod
    def out(cls, key):
        """The directory that scripts/release writes archive key into."""
        if cls.dir is None:
            cls.dir = tempfile.TemporaryDirectory(prefix="unflag-release-")
        return Path(cls.dir.name) / key


def tearDownModule():
    if Archives.dir is not None:
        Archives.dir.cleanup()


def commit_archive():
    return Archives.get("commit")


def epoch_archive():
    return Archives.get("epoch", EPOCH)


def open_zip(data):
    return zipfile.ZipFile(io.BytesIO(data))


class ZipView(unittest.TestCase):
    """What Python's zipfile reads of the archive."""

    def test_name_is_8_3(self):
        commit_archive()
        written = list(Archives.out("commit").iterdir())
        self.assertEqual(len(written), 1, written)
        self.assertRegex(written[0].name, r"^UNFLAG[0-9]{1,2}\.ZIP$")

    def test_members_and_their_fields(self):
        for label, data, stamp in (("commit", commit_archive(), dos_stamp(commit_epoch())),
                                   ("epoch", epoch_archive(), EPOCH_DOS)):
            with self.subTest(label), open_zip(data) as zf:
                self.assertEqual(zf.namelist(), MEMBERS)
                self.assertEqual(zf.comment, b"")
                self.assertIsNone(zf.testzip())
                for info in zf.infolist():
                    with self.subTest(info.filename):
                        self.assertRegex(info.filename, r"^[A-Z0-9_]{1,8}\.[A-Z0-9]{1,3}$")
                        self.assertFalse(info.is_dir())
                        self.assertIn(info.compress_type, (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED))
                        self.assertLessEqual(info.extract_version, 20)
                        self.assertLessEqual(info.create_version, 20)
                        self.assertEqual(info.create_system, 0)
                        self.assertEqual(info.flag_bits, 0)
                        self.assertEqual(info.extra, b"")
                        self.assertEqual(info.comment, b"")
                        self.assertEqual(info.external_attr, 0x20)
                        self.assertEqual(info.date_time, stamp)


class InfoZip(unittest.TestCase):
    """Info-ZIP's unzip, the zipper of many systems, reads it without a word."""

    def test_unzip_tests_every_member(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / archive_name()
            path.write_bytes(commit_archive())
            p = subprocess.run(["unzip", "-tq", str(path)], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        self.assertEqual((p.returncode, p.stdout),
                         (0, "No errors detected in compressed data of %s.\n" % path))


class HeaderWalk(unittest.TestCase):
    """The archive byte by byte: end record, central directory, local
    headers and the data between them, with nothing else in the file."""

    def walk(self, data, stamp):
        time_word, date_word = dos_words(stamp)
        self.assertNotIn(b"PK\x06\x06", data)        # ZIP64 end record
        self.assertNotIn(b"PK\x06\x07", data)        # ZIP64 end locator
        self.assertNotIn(b"PK\x07\x08", data)        # data descriptor
        end = len(data) - 22                         # no archive comment
        (sig, disk, cd_disk, here, total, cd_size, cd_offset,
         comment_len) = struct.unpack_from("<IHHHHIIH", data, end)
        self.assertEqual(sig, 0x06054B50)
        self.assertEqual((disk, cd_disk, comment_len), (0, 0, 0))
        self.assertEqual((here, total), (len(MEMBERS), len(MEMBERS)))
        self.assertEqual(cd_offset + cd_size, end)

        pos, names, next_local = cd_offset, [], 0
        for _ in range(total):
            (sig, made_by, needed, flags, method, mtime, mdate, crc, csize, usize,
             name_len, extra_len, comment_len, disk_start, internal, external,
             local) = struct.unpack_from("<IHHHHHHIIIHHHHHII", data, pos)
            name = data[pos + 46:pos + 46 + name_len].decode("ascii")
            names.append(name)
            with self.subTest(name):
                self.assertEqual(sig, 0x02014B50)
                self.assertEqual(made_by >> 8, 0)            # MS-DOS
                self.assertLessEqual(made_by & 0xFF, 20)
                self.assertLessEqual(needed, 20)
                self.assertEqual(flags, 0)
                self.assertIn(method, (0, 8))
                self.assertEqual((mtime, mdate), (time_word, date_word))
                self.assertEqual((extra_len, comment_len, disk_start), (0, 0, 0))
                self.assertEqual((internal, external), (0, 0x20))
                self.assertNotIn(0xFFFFFFFF, (csize, usize, local))
                # Members follow one another with no gap from the start.
                self.assertEqual(local, next_local)
                (lsig, lneeded, lflags, lmethod, ltime, ldate, lcrc, lcsize, lusize,
                 lname_len, lextra_len) = struct.unpack_from("<IHHHHHIIIHH", data, local)
                self.assertEqual(lsig, 0x04034B50)
                self.assertEqual((lneeded, lflags, lmethod, ltime, ldate),
                                 (needed, 0, method, time_word, date_word))
                self.assertEqual((lcrc, lcsize, lusize), (crc, csize, usize))
                self.assertEqual(data[local + 30:local + 30 + lname_len].decode("ascii"), name)
                self.assertEqual(lextra_len, 0)
                start = local + 30 + lname_len
                raw = data[start:start + csize]
                body = zlib.decompress(raw, -15) if method == 8 else raw
                self.assertEqual(len(body), usize)
                self.assertEqual(zlib.crc32(body), crc)
                next_local = start + csize
            pos += 46 + name_len + extra_len + comment_len
        self.assertEqual(names, MEMBERS)
        self.assertEqual(next_local, cd_offset)
        self.assertEqual(pos, end)

    def test_commit_archive(self):
        self.walk(commit_archive(), dos_stamp(commit_epoch()))

    def test_epoch_archive(self):
        self.walk(epoch_archive(), EPOCH_DOS)


class Reproducible(unittest.TestCase):
    """Two runs on one commit give the same bytes; SOURCE_DATE_EPOCH sets
    the moment, and only the moment changes them."""

    def test_same_bytes_on_every_run(self):
        self.assertEqual(Archives.get("commit-again"), commit_archive())
        self.assertEqual(Archives.get("epoch-again", EPOCH), epoch_archive())

    def test_epoch_decides_the_stamps(self):
        later = Archives.get("later", EPOCH + 86400)
        self.assertNotEqual(later, epoch_archive())
        with open_zip(later) as zf:
            self.assertEqual({i.date_time for i in zf.infolist()},
                             {(2020, 6, 16, 12, 34, 56)})
        with open_zip(later) as a, open_zip(epoch_archive()) as b:
            for name in ("FILE_ID.DIZ", "UNFLAG.DOC", "UNFLAG.COM", "UNFLAG2.EXE"):
                self.assertEqual(a.read(name), b.read(name), name)

    def test_link_time_of_the_build_leaves_no_trace(self):
        with tempfile.TemporaryDirectory() as tmp:
            build = Path(tmp) / "build"
            build.mkdir()
            for name in ("UNFLAG.COM", "UNFLAG2.EXE", "UNFLAGN.EXE"):
                (build / name).write_bytes((BUILD / name).read_bytes())
            exe = bytearray((build / "UNFLAGN.EXE").read_bytes())
            pe = struct.unpack_from("<I", exe, 0x3C)[0]
            struct.pack_into("<I", exe, pe + 8, struct.unpack_from("<I", exe, pe + 8)[0] ^ 0x5A5A5A)
            (build / "UNFLAGN.EXE").write_bytes(exe)
            self.assertEqual(make_archive(Path(tmp) / "out", EPOCH, build).read_bytes(),
                             epoch_archive())

    def test_release_refuses_a_moment_before_1980(self):
        with tempfile.TemporaryDirectory() as out:
            with self.assertRaisesRegex(AssertionError, "1980"):
                make_archive(out, calendar.timegm((1979, 12, 31, 23, 59, 58)))
            self.assertEqual(list(Path(out).iterdir()), [])


def pe_headers(image):
    """(time stamp, symbol table offset, symbol count, section names) of a PE."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0"
    machine, sections, stamp, symtab, nsyms, opt_size = struct.unpack_from("<HHIIIH", image, pe + 4)
    first = pe + 24 + opt_size
    names = [image[first + 40 * i:first + 40 * i + 8].rstrip(b"\0").decode()
             for i in range(sections)]
    return stamp, symtab, nsyms, names


class Programs(unittest.TestCase):
    """The programs in the archive against those of the build."""

    def member(self, name):
        with open_zip(epoch_archive()) as zf:
            return zf.read(name)

    def test_dos_program_is_the_build_image(self):
        self.assertEqual(self.member("UNFLAG.COM"), (BUILD / "UNFLAG.COM").read_bytes())

    def test_os2_program_is_the_build_and_carries_no_debug_information(self):
        image = self.member("UNFLAG2.EXE")
        self.assertEqual(image, (BUILD / "UNFLAG2.EXE").read_bytes())
        lx = struct.unpack_from("<I", image, 0x3C)[0] if image[:2] == b"MZ" else 0
        self.assertEqual(image[lx:lx + 2], b"LX")
        self.assertEqual(struct.unpack_from("<II", image, lx + 0x98), (0, 0))

    def test_windows_program_is_stripped_and_stamped_with_the_release_time(self):
        image = self.member("UNFLAGN.EXE")
        built = (BUILD / "UNFLAGN.EXE").read_bytes()
        stamp, symtab, nsyms, names = pe_headers(image)
        self.assertEqual((symtab, nsyms), (0, 0))
        self.assertEqual([n for n in names if n.startswith((".debug", "/"))], [])
        self.assertEqual(stamp, EPOCH)
        self.assertLess(len(image), len(built))
        # The build's own copy still has its symbols: the strip is the release's.
        self.assertNotEqual(pe_headers(built)[1:3], (0, 0))


def text_lines(data):
    """The lines of a CR LF text; fails on any other line end or a missing last one."""
    text = data.decode("ascii")
    assert text.endswith("\r\n"), "no CR LF at the end"
    lines = text[:-2].split("\r\n")
    for n, line in enumerate(lines, 1):
        assert "\r" not in line and "\n" not in line, "line %d: a bare CR or LF" % n
    return lines


def usage_mailer_lines():
    """The T-MAIL.CTL and EVENTS.CTL lines of the program's usage text, as
    UNFLAG's (the usage text names the program that prints it)."""
    usage = harness.USAGE.decode("ascii").replace("Start Exec %s " % harness.NAME,
                                                  "Start Exec UNFLAG ")
    lines = [l for l in usage.split("\r\n") if l.startswith(("    Flag_Session ", "    Start Exec "))]
    assert len(lines) == 2, usage
    return lines


def exit_statuses():
    """(status, meaning, what to do) of the exit-status table of
    doc/STATUS.md."""
    text = (ROOT / "doc" / "STATUS.md").read_text()
    return [tuple(c.strip().replace("`", "") for c in m)
            for m in re.findall(r"^\|\s*(\d+)\s*\|(.*)\|(.*)\|$", text, re.M)]


# The lines of SWEEPNT.CMD that OS/2's CMD cannot run: its look for a
# space or a quote in the paths, and cmd's status for a program that it
# cannot find.
NT_ONLY = [
    "REM Each space or quote of the paths becomes a ?, which IF can compare.\n"
    "SET SWEEPQ=.%SWEEPF%.%SWEEPO%\n"
    'SET SWEEPQ=%SWEEPQ:"=?%\n'
    "SET SWEEPQ=%SWEEPQ: =?%\n"
    'IF NOT "%SWEEPQ%"=="%SWEEPQ:?=%" GOTO SPACE\n',
    "IF ERRORLEVEL 9009 IF NOT ERRORLEVEL 9010 SET SWEEPS=NOPROG\n",
    ":SPACE\n"
    "ECHO SWEEP: a space or a quote in SWEEPF or SWEEPO: UNFLAGN not run. >> UNFLAG.LOG\n"
    "GOTO END\n"
    ":NOPROG\n"
    "ECHO SWEEP: cmd found no UNFLAGN: put UNFLAGN.EXE on the PATH. >> UNFLAG.LOG\n"
    "GOTO END\n",
]
# The setup that every batch file holds at its top, the same in each.
SETUP = ("REM Your setup, the only lines to change: the folder of the session\n"
         "REM flag files, the zone of your main address, its outbound, and TZ,\n"
         "REM which keeps the program's daylight rule off (UNFLAG.DOC, 11).\n"
         "SET SWEEPF=C:\\T-MAIL\\FLAGS\n"
         "SET SWEEPZ=2\n"
         "SET SWEEPO=C:\\T-MAIL\\OUTBOUND\n"
         "SET TZ=CET-1\n")
# A program's name, not the log's or the manual's.
PROGRAM = re.compile(r"\bUNFLAG[2N]?\b(?!\.LOG|\.DOC)")


class Texts(unittest.TestCase):
    """FILE_ID.DIZ and UNFLAG.DOC: plain ASCII, CR LF, their limits, and
    what a sysop must find in them."""

    @classmethod
    def setUpClass(cls):
        with open_zip(commit_archive()) as zf:
            cls.diz = zf.read("FILE_ID.DIZ")
            cls.doc = zf.read("UNFLAG.DOC")

    def check_plain(self, data, width):
        for n, line in enumerate(text_lines(data), 1):
            self.assertRegex(line, r"^[ -~]*$", "line %d: not printable ASCII" % n)
            self.assertLessEqual(len(line), width, "line %d: %r" % (n, line))

    def test_description(self):
        self.check_plain(self.diz, 45)
        lines = text_lines(self.diz)
        self.assertLessEqual(len(lines), 10)
        self.assertEqual(lines[0], "UNFLAG %s - kill busy flags after crash" % VERSION)

    def test_manual_is_plain_text_within_79_columns(self):
        self.check_plain(self.doc, 79)
        self.assertEqual(text_lines(self.doc)[0], "UNFLAG %s - kill busy flags after crash" % VERSION)

    def test_the_readme_points_to_the_one_table_of_exit_statuses(self):
        readme = (ROOT / "README.md").read_text()
        section = readme.split("\n## Exit status\n", 1)[1].split("\n## ", 1)[0]
        self.assertIn("[`doc/STATUS.md`](doc/STATUS.md)", section)
        self.assertNotRegex(readme, r"(?m)^\|\s*\d+\s*\|")

    def test_manual_exit_statuses_are_those_of_the_table(self):
        text = "\n".join(text_lines(self.doc))
        section = text.split("\n6. Exit statuses\n", 1)[1].split("\n\n", 2)[1]
        entries = re.findall(r"^  (\d+) +(.*(?:\n {6}\S.*)*)", section, re.M)
        got = [(s, " ".join(body.split())) for s, body in entries]
        want = [(s, "%s%s. What to do: %s." % (m[:1].upper(), m[1:], todo))
                for s, m, todo in exit_statuses()]
        self.assertEqual([s for s, _ in want], [str(n) for n in range(7)])
        self.assertEqual(got, want)

    def test_batch_files_are_the_manual_s_and_test_the_highest_status_first(self):
        with open_zip(commit_archive()) as zf:
            files = {name: zf.read(name) for name in ("SWEEP.BAT", "SWEEP.CMD", "SWEEPNT.CMD")}
        texts = {name: "\n".join(text_lines(data)) + "\n" for name, data in files.items()}
        for name, text in texts.items():
            with self.subTest(name):
                self.check_plain(files[name], 127)  # COMMAND.COM reads no longer line
                if name == "SWEEP.BAT":
                    levels = re.findall(r"(?m)^IF ERRORLEVEL (\d+) GOTO", text)
                    self.assertEqual(levels, ["6", "5", "4", "3", "2"])
                else:
                    # One status a line, the lowest first, for SET sets
                    # ERRORLEVEL to 0 in a .CMD file of NT.
                    ranges = re.findall(r"(?m)^IF ERRORLEVEL (\d+) IF NOT ERRORLEVEL (\d+) SET", text)
                    self.assertEqual(ranges, [("0", "2"), ("2", "3"), ("3", "4"), ("4", "5"),
                                              ("5", "6"), ("6", "7")]
                                     + ([("9009", "9010")] if name == "SWEEPNT.CMD" else []))
                for label in re.findall(r"GOTO (\w+)|SET SWEEPS=(\w+)", text):
                    self.assertIn("\n:%s\n" % "".join(label), text)
                self.assertNotIn("PAUSE", text)
                self.assertNotIn("@", text[1:])        # no placeholder left
                # The setup is its four SET lines, the same in each, and
                # the .CMD files keep them local.
                self.assertEqual(text.count(SETUP), 1)
                self.assertEqual(re.findall(r"(?m)^SET (SWEEP[FZO]|TZ)=.+$", text),
                                 ["SWEEPF", "SWEEPZ", "SWEEPO", "TZ"]
                                 + (["TZ"] if name == "SWEEP.BAT" else []))
                if name == "SWEEP.BAT":
                    # It puts back the TZ that it found.
                    self.assertLess(text.index("\nSET SWEEPT=%TZ%\n"), text.index(SETUP))
                    self.assertIn("\n:END\nSET TZ=%SWEEPT%\nSET SWEEPT=\n", text)
                self.assertEqual("\nSETLOCAL\n" in text, name != "SWEEP.BAT")
                self.assertEqual(PROGRAM.findall(text)[0],
                                 {"SWEEP.BAT": "UNFLAG", "SWEEP.CMD": "UNFLAG2",
                                  "SWEEPNT.CMD": "UNFLAGN"}[name])
        # The manual prints SWEEP.BAT.
        doc = "\n".join(text_lines(self.doc))
        printed = re.search(r"(?m)^    @ECHO OFF\n(?:    .*\n)+", doc + "\n").group()
        bat = texts["SWEEP.BAT"]
        self.assertEqual(printed.replace("\n    ", "\n")[4:], bat)
        # SWEEP.CMD cannot run here: it is SWEEPNT.CMD but for the lines
        # that only NT's cmd can run, its dates and the path of its FIND.
        cmd = texts["SWEEPNT.CMD"].replace("%DATE% %TIME% ", "")
        for lines in NT_ONLY:
            self.assertEqual(cmd.count(lines), 1, lines)
            cmd = cmd.replace(lines, "")
        cmd = PROGRAM.sub("UNFLAG2", cmd.replace("%SystemRoot%\\System32\\FIND ", "FIND "))
        self.assertEqual(cmd.replace("SWEEPNT.CMD", "SWEEP.CMD"), texts["SWEEP.CMD"])
        # SWEEP.BAT and SWEEP.CMD write the same lines, but for that of
        # status 3, which DOS gives a program that could not start.
        said = {name: set(re.findall(r"(?m)^ECHO (SWEEP:.*) >> UNFLAG\.LOG$",
                                     PROGRAM.sub("UNFLAG2", text.replace(name, "SWEEP.CMD"))))
                for name, text in texts.items() if name != "SWEEPNT.CMD"}
        self.assertEqual(said["SWEEP.BAT"] - said["SWEEP.CMD"],
                         {"SWEEP: a malformed AKA line (no banner: a failed start)."})

    def test_manual_names_the_mailer_lines_and_the_settings(self):
        text = "\n".join(text_lines(self.doc))
        flag_session, start_exec = usage_mailer_lines()
        for needle in (flag_session + "\n", start_exec + "\n", start_exec + " -1\n",
                       "-NetWare", "TZ=CET-1CEST", "TZ=CET-1", "ERRORLEVEL", "DOSBox", "wine",
                       "a real OS/2", "255 characters", "4095", "too long!", "127", "32 KB", "386"):
            self.assertIn(needle, text)


if __name__ == "__main__":
    unittest.main()
