"""The run driver and the session flag file, on the real program."""

from harness import (BANNER, BITS, SYSTEM, T0, TARGET, USAGE, Case, bad_address, kept, only,
                     output)

SESSION = "LINE1\\BUSY.1"
BSY = "OUTBOUND/006400C8.BSY"    # 2:100/200
CSY = "OUTBOUND/006400C8.CSY"


class Usage(Case):
    def test_wrong_argument_counts_print_usage(self):
        for args in ([], ["A", "2"], ["A", "2", "B", "15", "X"]):
            with self.subTest(args=args):
                self.expect(args, 6, USAGE)

    def test_usage_touches_nothing(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(BSY)
        before = self.t.files()
        self.expect([SESSION, "2"], 6, USAGE)
        self.assertEqual(self.t.files(), before)


class DefaultZone(Case):
    def test_zero_zone_refused_without_line_end(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(BSY)
        for zone in ("0", "-0", "abc", "0x10"):
            with self.subTest(zone=zone):
                self.expect([SESSION, zone, "OUTBOUND"], 5, b"Illegal default zone.")
                self.assertIn(BSY, self.t.files())

    def test_accepted_zones(self):
        # The file does not exist: a zone that is taken ends in status 4.
        for zone in ("-1", "+2", "2abc", "2:1"):
            with self.subTest(zone=zone):
                self.expect(["NOFILE", zone, "OUTBOUND"], 4, b"")

    def test_zone_65536_depends_on_int_width(self):
        if BITS == 16:
            self.expect(["NOFILE", "65536", "OUTBOUND"], 5, b"Illegal default zone.")
            self.expect(["NOFILE", "65538", "OUTBOUND"], 4, b"")
        else:
            self.expect(["NOFILE", "65536", "OUTBOUND"], 4, b"")


class OpenSessionFlag(Case):
    def test_missing_file_prints_banner_only(self):
        self.t.dir("LINE1")
        self.expect(["LINE1\\NONE.1", "2", "OUTBOUND"], 4, b"")
        self.expect(["NODIR\\BUSY.1", "2", "OUTBOUND"], 4, b"")


class Output(Case):
    def test_output_one_byte_past_whole_blocks(self):
        # Standard output is a file: 512-byte blocks, the rest at the end.
        # Each malformed address prints its text and 30 bytes around it.
        for total in (513, 1025, 1537):
            with self.subTest(total=total):
                rest = total - len(BANNER)
                n = (rest + 229) // 230
                sizes = [(rest - 30 * n) // n] * n
                sizes[0] += rest - 30 * n - sum(sizes)
                lines = b"".join(b"AKA " + bytes([65 + i]) * k + b"\r\n"
                                 for i, k in enumerate(sizes))
                text = "".join(bad_address(chr(65 + i) * k)
                               for i, k in enumerate(sizes))
                self.t.file("LINE1/BUSY.1", lines)
                status, out = self.t.run(SESSION, "2", "OUTBOUND")
                self.assertEqual(len(out), total)
                self.assertEqual(out, BANNER + output(text))
                self.assertEqual(status, 3)


class SessionFlagAttributes(Case):
    @only("dos")
    def test_dos_run_sets_no_attributes(self):
        # DOSBox keeps no attributes on the folder that it mounts, so
        # ATTRTEST.COM runs the program as its child and counts the calls
        # that would set them (AX=4301h).
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/201\n")
        self.t.file(BSY)
        self.t.file("OUTBOUND/006400C9.BSY", when=T0 + 60)
        self.expect(["D:\\UNFLAG.COM", SESSION, "2", "OUTBOUND"], 0,
                    kept("OUTBOUND\\006400C9.BSY", "2:100/201.0") +
                    "set attributes 0000\nchild status 0001\n",
                    extra_env={"UNFLAG_PROGRAM": "dos/ATTRTEST.COM"})
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400C9.BSY"])


class SharedSessionFlag(Case):
    """The mailer line may still hold its session flag file open, and the
    file may be read-only: it is read all the same."""

    def setUp(self):
        super().setUp()
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(BSY)

    def sweep(self):
        self.expect([SESSION, "2", "OUTBOUND"], 0, b"")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    @only("dos", "windows")
    def test_read_only_session_flag(self):
        self.t.path("LINE1/BUSY.1").chmod(0o444)
        self.sweep()

    @only("os2", "windows")
    def test_session_flag_held_open_by_its_line(self):
        with self.held_open(SESSION):
            status, out = self.t.run(SESSION, "2", "OUTBOUND")
        self.assertEqual((status, out), (0, BANNER))
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])


class SessionFile(Case):
    """What the driver takes from the session flag file."""

    def run_session(self, data, status, text, flags=(BSY, CSY)):
        self.t.file("LINE1/BUSY.1", data)
        for f in flags:
            self.t.file(f)
        self.expect([SESSION, "2", "OUTBOUND\\"], status, text)

    def test_line_ends(self):
        for name, data in (("CR LF", b"Remark\r\nAKA 2:100/200\r\n"),
                           ("LF", b"Remark\nAKA 2:100/200\n"),
                           ("no line end", b"Remark\nAKA 2:100/200"),
                           ("lone CR joins", b"AKA 2:100\r/200\n")):
            with self.subTest(name):
                self.run_session(data, 0, b"")
                self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    def test_ctrl_z_ends_the_file(self):
        self.run_session(b"AKA 2:100/200\n\x1aAKA 2:100/201\nAKA 2:100/\n", 0, b"",
                         flags=(BSY, "OUTBOUND/006400C9.BSY"))
        self.assertEqual(self.t.files(),
                         ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/", "OUTBOUND/006400C9.BSY"])

    def test_empty_and_addressless_files(self):
        for data in (b"", b"\r\n", b"Remark AKA 2:100/200\nAKAS 2:100/200\nAKA:2:100/200\n"):
            with self.subTest(data=data):
                self.run_session(data, 0, b"")
                self.assertIn(BSY, self.t.files())

    def test_malformed_addresses(self):
        data = (b"AKA\n"
                b"AKA 2:100/200 2:100/201\n"
                b"aka 2:100/200@fidonet\n"
                b"  AKA   2:100/200.1   x   \n"
                b"AKA 2:\x0e100/200\n"
                b"AKA 2:100/200\n")
        self.run_session(data, 3,
                         "".join(bad_address(a) for a in (
                             "", "2:100/200 2:100/201", "2:100/200@fidonet",
                             "2:100/200.1   x", "2:\x0e100/200")))
        # The well-formed last line was still handled.
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    def test_long_line_arrives_in_pieces(self):
        # 257 characters make the first piece: an address and blanks.  The
        # rest of the line is a piece of its own with an address line.
        first = b"AKA 2:100/200".ljust(257, b" ")
        self.assertEqual(len(first), 257)
        self.run_session(first + b"AKA 2:100/201\r\n", 0, b"",
                         flags=(BSY, "OUTBOUND/006400C9.CSY"))
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    def test_second_piece_is_a_line_of_its_own(self):
        first = b"Remark".ljust(257, b"x")
        self.run_session(first + b" AKA 2:100/200\n", 0, b"")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    def test_last_byte_behind_the_first_block(self):
        # 513 bytes: the first read takes 512, the second the address's last
        # digit.  2:100/20 would be the address without it.
        data = b"Remark".ljust(499, b"x") + b"\nAKA 2:100/200"
        self.assertEqual(len(data), 513)
        self.run_session(data, 0, b"", flags=(BSY, CSY, "OUTBOUND/00640014.BSY"))
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/00640014.BSY"])

    @only("os2")
    def test_read_error_amid_an_address_ends_the_run(self):
        # The DOSCALLS' reads fail from byte 512 on, which falls behind
        # "AKA 2:100/2" of the line "AKA 2:100/20": that piece is not handled,
        # nothing is reported, and the status is that of the lines before.
        first = b"AKA 2:100/1\r\n"
        data = first + b" " * (512 - len(first) - 13) + b"\r\nAKA 2:100/20\r\nAKA 2:100/3\r\n"
        self.assertEqual(data[500:512], b"\nAKA 2:100/2")
        self.t.file("LINE1/BUSY.1", data)
        for f in ("00640001.BSY", "00640002.BSY", "00640014.BSY", "00640003.BSY"):
            self.t.file("OUTBOUND/" + f)
        self.t.file("OUTBOUND/00640001.CSY", when=T0 + 60)
        self.expect([SESSION, "2", "OUTBOUND"], 1, kept("OUTBOUND\\00640001.CSY", "2:100/1.0"),
                    extra_env={"OS2LINUX_READ_FAILS_AT": "512"})
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/00640001.CSY", "OUTBOUND/00640002.BSY",
                                          "OUTBOUND/00640003.BSY", "OUTBOUND/00640014.BSY"])

    def test_read_error_behind_the_first_block_ends_the_run(self):
        # 255 X and a line end, then "AKA 2:100/200" and blanks up to byte
        # 511 with no line end, then the rest of that line and another
        # address.  Read whole, the file lists both.  When the reads fail
        # from byte 512 on, the piece that fills the line buffer but for its
        # last place is not taken, nothing behind the fault is read, and no
        # message is printed: both flags stay.
        data = b"X" * 255 + b"\n" + b"AKA 2:100/200".ljust(256) + b"\r\nAKA 2:100/201\r\n"
        flags = [BSY, "OUTBOUND/006400C9.BSY"]
        args = [SESSION, "2", "OUTBOUND", "-1"]
        self.run_session(data, 0, b"", flags=flags)
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])
        for f in flags:
            self.t.file(f)
        if SYSTEM == "os2":
            self.expect(args, 0, b"", extra_env={"OS2LINUX_READ_FAILS_AT": "512"})
        elif TARGET == "dos":
            # READFAIL.COM fails the reads and counts them: one is made.
            self.expect(["D:\\UNFLAG.COM", *args], 0, "failed reads 0001\nchild status 0000\n",
                        extra_env={"UNFLAG_PROGRAM": "dos/READFAIL.COM"})
        else:
            # Wine's LockFile does not stop another program's reads, and no
            # disk file of wine fails a read: the file comes through a pipe
            # that FEEDPIPE.EXE closes after its first 512 bytes.
            pipe = "\\\\.\\pipe\\" + self.t.root.name
            with self.windows_helper("FEEDPIPE.EXE", "FED", pipe, SESSION, "512", "FED"):
                self.expect([pipe, *args[1:]], 0, b"")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/", *flags])

    def test_nul_ends_the_text_of_a_line(self):
        self.run_session(b"AKA 2:100/200\x00 trailing words\nAKA 2:100/\x00201\n", 0, b"",
                         flags=(BSY, "OUTBOUND/00640000.BSY"))
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    def test_outbound_trailing_backslash(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(BSY)
        self.expect([SESSION, "2", "OUTBOUND\\"], 0, b"")
        self.assertNotIn(BSY, self.t.files())
        self.t.file(BSY)
        self.expect([SESSION, "2", "OUTBOUND"], 0, b"")
        self.assertNotIn(BSY, self.t.files())
