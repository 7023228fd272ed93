"""Bad input: no crash, the right message and status, and nothing deleted
but the exact stale flags."""

import random

from harness import (BUILD, T0, TARGET, Case, cant_delete, cant_open, dos_folder, only,
                     too_long)

SESSION = "LINE1\\BUSY.1"
NODE = "OUTBOUND/006400C8"          # 2:100/200


def tree_is_drive_c(tree):
    """The environment of an OS/2 program that makes the tree drive C:,
    and the build drive Z:, where the program still finds its own name."""
    return {"OS2LINUX_DRIVE_C": str(tree.root.resolve()), "OS2LINUX_DRIVE_Z": str(BUILD.resolve())}


class BadInput(Case):
    def stale_flags(self):
        for ext in (".BSY", ".CSY"):
            self.t.file(NODE + ext)

    def test_binary_session_file(self):
        rnd = random.Random(1)
        # Every byte but the letters of the keyword: no line can be an
        # address line, so nothing may go.
        junk = bytes(b for b in (rnd.randrange(256) for _ in range(70000))
                     if b not in b"Aa")
        self.t.file("LINE1/BUSY.1", junk)
        self.stale_flags()
        before = self.t.files()
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), before)

    def test_address_line_amid_binary(self):
        rnd = random.Random(2)
        junk = bytes(b for b in (rnd.randrange(256) for _ in range(5000)) if b not in b"Aa\x1a")
        self.t.file("LINE1/BUSY.1", junk + b"\r\nAKA 2:100/200\r\n" + junk)
        self.stale_flags()
        self.t.file("OUTBOUND/006400C9.BSY")
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400C9.BSY"])

    def test_large_session_file_with_long_lines_and_nuls(self):
        # 4 MB: lines of 100,000 characters with NUL bytes, address lines
        # among them, and the last address line at the very end.
        long_line = (b"x" * 999 + b"\x00") * 100 + b"\n"
        data = (long_line * 20 + b"AKA 2:100/200\n") * 2 + long_line * 2 + b"AKA 2:100/201"
        self.assertGreater(len(data), 4_000_000)
        self.t.file("LINE1/BUSY.1", data)
        self.stale_flags()
        self.t.file("OUTBOUND/006400C9.CSY")
        self.t.file("OUTBOUND/006400CA.BSY")
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400CA.BSY"])

    def test_outbound_that_does_not_exist(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 1:1/1.1\n")
        self.stale_flags()
        before = self.t.files()
        self.expect([SESSION, "2", "NOWHERE\\"], 0, "")
        self.assertEqual(self.t.files(), before)

    def test_session_flag_that_is_a_directory(self):
        self.t.dir("LINE1")
        self.stale_flags()
        before = self.t.files()
        self.expect(["LINE1", "2", "OUTBOUND"], 4, cant_open("LINE1"))
        self.assertEqual(self.t.files(), before)

    def test_names_that_only_resemble_flags_survive(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/200.1\n")
        alike = ["OUTBOUND/006400C8.BSX", "OUTBOUND/006400C8.BS", "OUTBOUND/006400C8",
                 "OUTBOUND/X06400C8.BSY", "OUTBOUND/006400C9.BSY", "OUTBOUND/006400C8.CLO",
                 "OUTBOUND/006400C8.PNT/00000002.BSY", "OUTBOUND/006400C8.PNT/0000001.BSY",
                 "OUTBOUND.002/006400C8.BSY"]
        if TARGET != "dos":
            alike += ["OUTBOUND/006400C8.BSY.BAK", "OUTBOUND/0006400C8.BSY",
                      "OUTBOUND/006400C8.BSYY"]
        for f in alike:
            self.t.file(f)
        self.stale_flags()
        self.t.file("OUTBOUND/006400C8.PNT/00000001.CSY")
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        left = [f for f in self.t.files() if not f.endswith("/")]
        self.assertEqual(sorted(left), sorted(alike + ["LINE1/BUSY.1"]))


def folder(length, a="O", b="P"):
    """A folder of the tree, two deep, whose path has length characters."""
    first = length // 2
    rel = a * first + "/" + b * (length - first - 1)
    assert len(rel) == length
    return rel


class Overflow(Case):
    """Flag paths near the 255 characters that a path may have."""

    @only("os2", "windows")
    def test_longest_path_that_fits_is_used(self):
        out = folder(242)     # + \006400C8.BSY = 255
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(out + "/006400C8.BSY")
        # OS/2 also holds the full path to 259 characters: with the tree as
        # drive C:, C:\ and the 255 fit.
        self.expect([SESSION, "2", out.replace("/", "\\")], 0, "",
                    extra_env=tree_is_drive_c(self.t))
        self.assertNotIn(out + "/006400C8.BSY", self.t.files())

    @only("os2", "windows")
    def test_path_too_long_is_never_cut(self):
        out = folder(243)
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/201\n")
        # The names that a path cut at 255 characters would give.
        for f in (out + "/006400C8.BSY", out + "/006400C8.BS", out + "/006400C8.CS",
                  out + "/006400C9.BS"):
            self.t.file(f)
        before = self.t.files()
        self.expect([SESSION, "2", out.replace("/", "\\")], 2,
                    too_long("2:100/200.0") + too_long("2:100/201.0"))
        self.assertEqual(self.t.files(), before)


@only("os2")
class FullPath(Case):
    """OS/2 holds the full path to 259 characters: "C:", the current
    directory for a relative path, and the path, "." and ".." resolved.
    Drive C: is the tree here, and the program runs in a folder D of it,
    so that C:\\D\\OUTBOUND\\006400C8.BSY has 4 + len(D) + 21 characters.
    A flag that OS/2 cannot name may be there: the system refuses the
    search, and the flag is reported as too long, never silently left; a
    session flag file that it cannot name is not opened."""

    def test_relative_paths_are_measured_from_the_current_folder(self):
        for length, below, session, outbound, status, text in (
                (234, "", SESSION, "OUTBOUND", 0, ""),                          # 259
                (235, "", SESSION, "OUTBOUND", 2, too_long("2:100/200.0")),     # 260
                (234, "/" + "S" * 20, "..\\" + SESSION, "..\\OUTBOUND", 0, ""),
                (244, "", SESSION, "OUTBOUND", 4, cant_open(SESSION))):
            with self.subTest(length=length, below=below):
                base = folder(length, "D", "E")
                self.t.file(base + "/LINE1/BUSY.1", "AKA 2:100/200\n")
                self.t.file(base + "/" + NODE + ".BSY")
                self.t.file(base + "/" + NODE + ".CSY")
                self.t.dir(base + below)
                self.expect([session, "2", outbound], status, text, cwd=base + below,
                            extra_env=tree_is_drive_c(self.t))
                for ext in (".BSY", ".CSY"):
                    self.assertEqual(self.t.path(base + "/" + NODE + ext).exists(), status != 0)


@only("dos")
class DosFullPath(Case):
    """MS-DOS names a file by a path of at most 79 characters as given,
    whose full path has at most 79 too: the drive, a backslash, the
    directories and the name, "." and ".." resolved, for a relative path
    below the current directory (here the case's folder, C:\\).  DOSBox
    finds a few longer ones, MS-DOS none: a flag past either is reported
    as too long and left, on DOSBox too, never silently passed over.  The
    node's flags of 2:100/200 take 13 characters behind the outbound, the
    point's of 2:100/200.1 take 26."""

    def test_flags_are_measured_by_their_full_path(self):
        node, point = too_long("2:100/200.0"), too_long("2:100/200.1")
        for out, typed, status, text in (
                # C:\ + 63 + 13 = 79 for the node, C:\ + 50 + 26 = 79 for the point
                (63, "%s", 2, point),
                (64, "%s", 2, node + point),
                (50, "%s", 0, ""),
                (51, "%s", 2, point),
                (51, "C:\\%s", 2, point),
                (50, "C:%s", 0, ""),
                # the outbound of 58 characters as typed, C:\ among them
                (55, "C:\\%s", 2, point),
                # ".." resolved: 79 characters as given, 74 in full; then 80 and 75
                (45, "ZZZZ\\..\\%s", 0, ""),
                (46, "ZZZZ\\..\\%s", 2, point),
                # ".." at the root stays there: 79 as given, 79 in full
                (50, "..\\%s", 0, "")):
            with self.subTest(outbound=out, typed=typed):
                # Each case in a folder of its own, which is drive C:.
                case = "CASE%d/" % len(self.t.files())
                base = dos_folder(out)
                self.t.file(case + "LINE1/BUSY.1", "AKA 2:100/200\r\nAKA 2:100/200.1\r\n")
                self.t.dir(case + "ZZZZ")
                flags = [base + "/006400C8.BSY", base + "/006400C8.PNT/00000001.BSY"]
                for f in flags:
                    self.t.file(case + f)
                left = [f for f, msg in zip(flags, (node, point)) if msg in text]
                self.expect([SESSION, "2", typed % base.replace("/", "\\")], status, text,
                            cwd=case)
                self.assertEqual([f for f in flags if self.t.path(case + f).exists()], left)


class Races(Case):
    @only("os2")
    def test_flag_that_vanishes_after_the_lookup(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(NODE + ".BSY")
        self.t.file("OUTBOUND/006400C8.OUT")
        self.expect([SESSION, "2", "OUTBOUND"], 2,
                    cant_delete("OUTBOUND\\006400C8.BSY", "2:100/200.0"),
                    extra_env={"OS2LINUX_VANISH_AFTER_FIND": "1"})
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400C8.OUT"])
