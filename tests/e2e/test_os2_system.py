"""What the OS/2 program meets of its system, on both OS/2 targets: paths
with drive letters as the usage text shows them, the NUL device, the
densest command line, and standard output that takes fewer bytes than it
is given (a full disk)."""

import shutil

from harness import BANNER, BUILD, PROGRAM, T0, USAGE, Case, cant_open, kept, only, output

NODE = "OUTBOUND/006400C8"          # 2:100/200


def os2_path(p):
    """The OS/2 name of a Linux path on drive C:, the Linux root."""
    return "C:" + str(p).replace("/", "\\")


@only("os2")
class Drives(Case):
    def crashed_line(self):
        self.t.file("T-MAIL/FLAGS/busy.1", "AKA 2:100/200\nAKA 2:100/201\n")
        self.t.file("T-MAIL/OUTBOUND/006400C8.BSY")
        self.t.file("T-MAIL/OUTBOUND/006400C9.BSY", when=T0 + 600)

    def installed(self):
        """A folder of the tree that holds a copy of the program."""
        self.t.dir("BIN")
        shutil.copy2(BUILD / PROGRAM, self.t.path("BIN"))
        return self.t.path("BIN")

    def test_paths_with_drive_letters_name_the_files(self):
        tmail = os2_path(self.t.path("T-MAIL"))
        cases = [
            # (session flag, outbound, extra environment, what is printed)
            (tmail + "\\FLAGS\\busy.1", tmail + "\\OUTBOUND", {},
             tmail + "\\OUTBOUND\\006400C9.BSY"),
            ("C:T-MAIL\\FLAGS\\busy.1", "C:T-MAIL\\OUTBOUND\\", {},
             "C:T-MAIL\\OUTBOUND\\006400C9.BSY"),
            # The usage text's own line, with drive C: set to the scratch
            # tree and the program installed on it.
            ("C:\\T-MAIL\\FLAGS\\busy.1", "C:\\T-MAIL\\OUTBOUND", "root",
             "C:\\T-MAIL\\OUTBOUND\\006400C9.BSY"),
            ("D:\\FLAGS\\busy.1", "D:\\OUTBOUND", "T-MAIL", "D:\\OUTBOUND\\006400C9.BSY"),
        ]
        for session, outbound, drive, flag in cases:
            with self.subTest(session=session):
                self.crashed_line()
                env = {}
                if drive == "root":
                    env["OS2LINUX_DRIVE_C"] = str(self.t.root)
                    env["UNFLAG_BUILD"] = str(self.installed())
                elif drive:
                    env["OS2LINUX_DRIVE_D"] = str(self.t.path(drive))
                status, out = self.t.run(session, "2", outbound, extra_env=env)
                self.assertEqual(out, BANNER + output(kept(flag, "2:100/201.0")))
                self.assertEqual(status, 1)
                self.assertEqual(self.t.files("T-MAIL"),
                                 ["T-MAIL/", "T-MAIL/FLAGS/", "T-MAIL/FLAGS/busy.1",
                                  "T-MAIL/OUTBOUND/", "T-MAIL/OUTBOUND/006400C9.BSY"])

    def test_a_drive_that_does_not_exist_cannot_be_opened(self):
        self.crashed_line()
        before = self.t.files()
        self.expect(["Q:\\T-MAIL\\FLAGS\\busy.1", "2", "C:T-MAIL\\OUTBOUND"], 4,
                    cant_open("Q:\\T-MAIL\\FLAGS\\busy.1"))
        self.assertEqual(self.t.files(), before)

    def test_the_nul_device_is_an_empty_session_flag(self):
        self.t.file(NODE + ".BSY")
        self.t.file("NUL")
        for session in ("NUL", "\\DEV\\NUL", "nul"):
            with self.subTest(session=session):
                self.expect([session, "2", "OUTBOUND"], 0, "")
                self.assertEqual(self.t.files(), ["NUL", "OUTBOUND/", NODE + ".BSY"])


@only("os2")
class DensestCommandLine(Case):
    def test_one_letter_arguments_up_to_the_limit(self):
        # 16,384 arguments of one letter and the spaces between them are
        # 32,767 characters: every one has its place in the vector, and too
        # many arguments is the usage.
        for n in (16382, 16384):
            with self.subTest(arguments=n):
                status, out = self.t.run(*(["x"] * n))
                self.assertEqual((status, out, self.t.last_stderr), (6, BANNER + USAGE, b""))


@only("os2")
class ShortWrites(Case):
    def test_writes_that_take_a_few_bytes_each_are_written_again(self):
        status, out = self.t.run(extra_env={"OS2LINUX_WRITE_PIECE": "7"})
        self.assertEqual((status, out), (6, BANNER + USAGE))

    def test_output_ends_where_writes_take_nothing(self):
        # A disk that is full after 600 bytes: the rest of the output is
        # lost, and the program ends as it would have.
        for stop in (0, 600):
            with self.subTest(stop=stop):
                status, out = self.t.run(extra_env={"OS2LINUX_WRITE_STOPS_AT": str(stop)})
                self.assertEqual((status, out), (6, (BANNER + USAGE)[:stop]))
