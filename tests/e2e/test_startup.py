"""How each program cuts its command line, and what reaches the caller."""

import os
import shutil
import tempfile

import calls
from harness import BANNER, BUILD, T0, TARGET, USAGE, Case, kept, only, output

NODE = "OUTBOUND/006400C8"
# A Windows command line without the program's name.
behind_name = calls.system_file("windows").behind_name


def unflagn_path():
    """The built UNFLAGN.EXE as wine sees it through drive Z:."""
    return "Z:" + str(BUILD.resolve() / "UNFLAGN.EXE").replace("/", "\\")


class CommandLine(Case):
    def setUp(self):
        super().setUp()
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")

    def flags_left(self):
        return self.t.files(NODE)

    def test_runs_of_separators(self):
        self.t.file(NODE + ".BSY")
        self.expect(["  LINE1\\BUSY.1 \t  2\t", "\tOUTBOUND   "], 0, "")
        self.assertEqual(self.flags_left(), [])

    def test_quoted_arguments_standing_alone(self):
        self.t.file(NODE + ".BSY")
        self.expect(['"LINE1\\BUSY.1"', '"2"', '"OUTBOUND"'], 0, "")
        self.assertEqual(self.flags_left(), [])

    @only("os2", "windows")
    def test_quoted_path_with_a_space(self):
        self.t.file("MY LINE/BUSY.1", "AKA 2:100/200\n")
        self.t.file("MY OUT/006400C8.BSY")
        self.expect(['"MY LINE\\BUSY.1"', "2", '"MY OUT"'], 0, "")
        self.assertNotIn("MY OUT/006400C8.BSY", self.t.files())

    def test_quotes_glued_to_text(self):
        self.t.file(NODE + ".BSY")
        if TARGET == "dos":
            # LINE1, \BUSY.1, 2, OUTBOUND: the zone is \BUSY.1.
            self.expect(['"LINE1"\\BUSY.1', "2", "OUTBOUND"], 5, b"Illegal default zone.")
            self.assertEqual(self.flags_left(), [NODE + ".BSY"])
        else:
            self.expect(['"LINE1"\\BUSY.1', "2", "OUT\"BOUND\""], 0, "")
            self.assertEqual(self.flags_left(), [])

    def test_empty_quotes_as_difftime(self):
        self.t.file(NODE + ".BSY", when=T0 + 2)
        if TARGET == "dos":
            # Dropped: three arguments, difftime 15.
            self.expect(["LINE1\\BUSY.1", "2", "OUTBOUND", '""'], 0, "")
            self.assertEqual(self.flags_left(), [])
        else:
            # An empty argument: difftime 0.
            self.expect(["LINE1\\BUSY.1", "2", "OUTBOUND", '""'], 1,
                        kept("OUTBOUND\\006400C8.BSY", "2:100/200.0"))
            self.assertEqual(self.flags_left(), [NODE + ".BSY"])

    def test_empty_quotes_as_zone(self):
        if TARGET == "dos":
            self.expect(["LINE1\\BUSY.1", '""', "OUTBOUND"], 6, USAGE)
        else:
            self.expect(["LINE1\\BUSY.1", '""', "OUTBOUND"], 5, b"Illegal default zone.")

    def test_quoted_directory_ending_in_backslash(self):
        # \" is a quote character: the section goes on and takes -1 with it,
        # so the outbound is the text OUTBOUND" -1 and nothing is found.
        self.t.file(NODE + ".BSY", when=T0 + 100)
        self.expect(["LINE1\\BUSY.1", "2", '"OUTBOUND\\"', "-1"], 0, "")
        self.assertEqual(self.flags_left(), [NODE + ".BSY"])
        self.expect(["LINE1\\BUSY.1", "2", '"OUTBOUND"', "-1"], 0, "")
        self.assertEqual(self.flags_left(), [])

    def test_escaped_quote_before_a_quoted_word(self):
        # \" is a quote character.  DOS ends an argument at the quote that
        # follows it: ", S, 2 and OUT, so the zone is S.  OS/2 and Windows
        # join the quoted S to it: "S, 2 and OUT, and "S names no file.
        self.t.file(NODE + ".BSY")
        if TARGET == "dos":
            self.expect(['\\""S"', "2", "OUT"], 5, b"Illegal default zone.")
        else:
            self.expect(['\\""S"', "2", "OUT"], 4, b"")
        self.assertEqual(self.flags_left(), [NODE + ".BSY"])

    @only("os2")
    def test_eleven_thousand_words(self):
        self.expect(["a"] * 11000, 6, USAGE)

    @only("windows")
    def test_densest_command_lines(self):
        # MANYARGS.EXE starts the program with a one- or two-letter name and
        # one-letter arguments: 16,382 words in 32,763 characters, and the
        # two densest lines that CreateProcess takes, 32,765 and 32,766
        # characters (16,384 words would need 32,767, one more than it
        # takes).  The vector holds them all: usage, status 6.
        unflagn = unflagn_path()
        for name, count in (("U", 16381), ("U", 16382), ("UN", 16382)):
            with self.subTest(length=len(name) + 2 * count):
                self.expect([str(count), unflagn, name], 6, USAGE,
                            extra_env={"UNFLAG_PROGRAM": "MANYARGS.EXE"})
                self.assertEqual(self.t.last_stderr, b"")

    def test_wildcards_are_not_expanded(self):
        self.t.file(NODE + ".BSY")
        self.expect(["LINE1\\BUSY.*", "2", "OUTBOUND"], 4, b"")
        self.expect(["LINE1\\BUSY.?", "2", "OUTBOUND"], 4, b"")
        self.assertEqual(self.flags_left(), [NODE + ".BSY"])


@only("windows")
class ProgramName(Case):
    """Where the name ends on a Windows command line and the argument text
    begins.  RAWLINE.EXE starts UNFLAGN.EXE through CreateProcess with the
    command line byte for byte: blanks or tabs before the name, a tab
    behind it and text glued to a quoted name, which no prompt passes on."""

    # (command line, status, text after the banner); the flag stays where
    # the program does not sweep.
    CASES = [
        (" UNFLAGN LINE1\\BUSY.1 2 OUTBOUND", 0, b""),
        ("\tUNFLAGN LINE1\\BUSY.1 2 OUTBOUND", 0, b""),
        (" \t \tUNFLAGN LINE1\\BUSY.1 2 OUTBOUND", 0, b""),
        ("UNFLAGN\tLINE1\\BUSY.1 2 OUTBOUND", 0, b""),
        ('"UNFLAGN"LINE1\\BUSY.1 2 OUTBOUND', 0, b""),
        (' \t"UNFLAGN"LINE1\\BUSY.1 2 OUTBOUND', 0, b""),
        ('"UN FLAGN\t"LINE1\\BUSY.1 2 OUTBOUND', 0, b""),
        # A quote inside an unquoted name is part of it.
        ('UN"FLAGN LINE1\\BUSY.1 2 OUTBOUND', 0, b""),
        # A quoted name ends at its closing quote: FLAGN is the session flag
        # and LINE1\BUSY.1 the zone.
        ('"UN"FLAGN LINE1\\BUSY.1 2 OUTBOUND', 5, b"Illegal default zone."),
        # No closing quote: the whole line is the name.
        ('"UNFLAGN LINE1\\BUSY.1 2 OUTBOUND', 6, USAGE),
        # Only spaces and tabs are skipped before the name and end it.
        ("\v LINE1\\BUSY.1 2 OUTBOUND", 0, b""),
        ("UNFLAGN\vLINE1\\BUSY.1 2 OUTBOUND", 6, USAGE),
        ("UNFLAGN\nLINE1\\BUSY.1 2 OUTBOUND", 6, USAGE),
        # Blanks alone: no name, no arguments.
        (" \t ", 6, USAGE),
    ]

    def test_command_lines(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        for line, status, text in self.CASES:
            with self.subTest(line=line):
                self.t.file(NODE + ".BSY")
                # A start-up that never ends fails the run after a minute.
                self.expect([unflagn_path(), line.encode().hex()], status, text,
                            extra_env={"UNFLAG_PROGRAM": "RAWLINE.EXE",
                                       "UNFLAG_WINE_TIMEOUT": "60"},
                            argv=calls.arguments(behind_name(line), "windows"))
                self.assertEqual(self.t.last_stderr, b"")
                self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"] +
                                 ([NODE + ".BSY"] if status else []))


    def test_longest_command_lines(self):
        # A command line of 32,766 characters, the most that CreateProcess
        # takes, with the arguments at both its ends: a flag stamped a
        # minute off goes only when the -1 at the far end arrives, and a
        # fifth word there makes it a usage error.
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        head = "UNFLAGN LINE1\\BUSY.1 2 OUTBOUND"
        cases = [(" -1", 0, b""), (" 15 x", 6, USAGE), (" 15", 1, output(kept(
            "OUTBOUND\\006400C8.BSY", "2:100/200.0")))]
        for tail, status, text in cases:
            with self.subTest(tail=tail):
                self.t.file(NODE + ".BSY", when=T0 + 60)
                line = head + " " * (32766 - len(head) - len(tail)) + tail
                with tempfile.NamedTemporaryFile(suffix=".TXT") as f:
                    f.write(line.encode())
                    f.flush()
                    self.expect([unflagn_path(), "@Z:" + f.name.replace("/", "\\")], status,
                                text, extra_env={"UNFLAG_PROGRAM": "RAWLINE.EXE"},
                                argv=calls.arguments(behind_name(line), "windows"))
                self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"] +
                                 ([NODE + ".BSY"] if status else []))


class ExitStatus(Case):
    def test_every_status_reaches_the_caller(self):
        t = self.t
        t.file("S0", "AKA 2:100/200\n")
        t.file("S1", "AKA 2:100/201\n")
        t.file("S3", "AKA x\n")
        t.file("OUTBOUND/006400C9.BSY", when=T0 + 60)
        t.file("S2", "AKA 2:100/202\n")
        t.file("OUTBOUND/006400CA.BSY").chmod(0o444)
        t.dir("D")
        cases = [
            (["S0", "2", "OUTBOUND"], 0),
            (["S1", "2", "OUTBOUND"], 1),
            (["S3", "2", "OUTBOUND"], 3),
            (["NONE", "2", "OUTBOUND"], 4),
            (["S0", "0", "OUTBOUND"], 5),
            (["S2", "2", "OUTBOUND"], 2),
            (["S0"], 6),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                self.assertEqual(t.run(*args)[0], status)


class ProgramPath(Case):
    @only("windows")
    def test_program_path_of_260_characters_or_more(self):
        # The path of the program takes 259 characters at most, as
        # GetModuleFileNameA gives it (Z: and the path below /).
        top = tempfile.mkdtemp(prefix="unflag-path-")
        self.addCleanup(shutil.rmtree, top, True)
        for length, status in ((259, 6), (260, 1), (300, 1)):
            with self.subTest(length=length):
                d = os.path.join(top, str(length))
                while len("Z:" + d + "/UNFLAGN.EXE") < length:
                    d = os.path.join(d, "x" * min(100, length - len("Z:" + d + "//UNFLAGN.EXE")))
                os.makedirs(d)
                shutil.copy(BUILD / "UNFLAGN.EXE", d)
                self.assertEqual(len("Z:" + d + "/UNFLAGN.EXE"), length)
                got, out = self.t.run(extra_env={"UNFLAG_BUILD": d, "UNFLAG_WINE_DIRECT": "1"})
                self.assertEqual(got, status)
                if status == 1:
                    self.assertEqual(out, b"")
                    self.assertEqual(self.t.last_stderr,
                                     b"\r\nNo space for command line argument\r\n")
                else:
                    self.assertEqual(out, BANNER + USAGE)
                    self.assertEqual(self.t.last_stderr, b"")

    @only("windows")
    def test_quoted_program_path_with_spaces(self):
        spaced = tempfile.mkdtemp(prefix="unflag build ")
        self.addCleanup(shutil.rmtree, spaced, True)
        shutil.copy(BUILD / "UNFLAGN.EXE", spaced)
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/201\n")
        for where in (str(BUILD), spaced):
            with self.subTest(build=where):
                self.t.file(NODE + ".BSY")
                self.t.file("OUTBOUND/006400C9.BSY", when=T0 + 30)
                self.expect(["LINE1\\BUSY.1", "2", '"OUTBOUND"'], 1,
                            kept("OUTBOUND\\006400C9.BSY", "2:100/201.0"),
                            extra_env={"UNFLAG_BUILD": where})
                self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                                  "OUTBOUND/006400C9.BSY"])
