"""The age test and the removal of flags, on real files and time stamps."""

import calendar
import os
import time

from harness import (BANNER, BITS, T0, TARGET, Case, Tree, age_unknown, bad_address,
                     cant_delete, kept, local_epoch, no_time, offset_now, only, output,
                     too_long, windows_epoch)

SESSION = "LINE1\\BUSY.1"
NODE = "OUTBOUND/006400C8"          # 2:100/200 in zone 2


class AgeTest(Case):
    def setUp(self):
        super().setUp()
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=T0)

    def sweep(self, offsets, args=(), status=0, text=""):
        """Flags .BSY and .CSY at the given offsets from the session time."""
        for ext in (".BSY", ".CSY"):
            if self.t.path(NODE + ext).exists():
                self.t.path(NODE + ext).unlink()
        for ext, off in zip((".BSY", ".CSY"), offsets):
            if off is not None:
                self.t.file(NODE + ext, when=T0 + off)
        self.expect([SESSION, "2", "OUTBOUND\\", *args], status, text)
        return self.t.files("OUTBOUND/0")

    def test_same_stamp_removed(self):
        for args in ((), ("0",), ("16",), ("-1",)):
            with self.subTest(args=args):
                self.assertEqual(self.sweep((0, 0), args), [])

    def test_allowed_difference_is_inclusive(self):
        p = "OUTBOUND\\006400C8.CSY"
        self.assertEqual(self.sweep((16, -18), ("16",), 1, kept(p, "2:100/200.0")),
                         [NODE + ".CSY"])
        self.assertEqual(self.sweep((-16, 18), ("16",), 1, kept(p, "2:100/200.0")),
                         [NODE + ".CSY"])

    def test_default_allows_fifteen_seconds(self):
        p = "OUTBOUND\\006400C8.CSY"
        self.assertEqual(self.sweep((14, 16), (), 1, kept(p, "2:100/200.0")),
                         [NODE + ".CSY"])
        self.assertEqual(self.sweep((-14, None), ()), [])

    def test_zero_keeps_every_difference(self):
        text = (kept("OUTBOUND\\006400C8.BSY", "2:100/200.0") +
                kept("OUTBOUND\\006400C8.CSY", "2:100/200.0"))
        self.assertEqual(self.sweep((2, -2), ("0",), 1, text),
                         [NODE + ".BSY", NODE + ".CSY"])

    def test_negative_removes_whatever_the_age(self):
        self.assertEqual(self.sweep((86400 * 400, -3600), ("-1",)), [])

    def test_difftime_text_forms(self):
        # abc converts to 0, 20x to 20.
        self.assertEqual(self.sweep((2, None), ("abc",), 1,
                                    kept("OUTBOUND\\006400C8.BSY", "2:100/200.0")),
                         [NODE + ".BSY"])
        self.assertEqual(self.sweep((20, None), ("20x",)), [])


class LateStamps(Case):
    """Stamps after 2038, beyond a signed 32-bit count of seconds, are
    read and compared as any other."""

    LATE = calendar.timegm((2040, 6, 1, 12, 0, 0))

    def test_session_flag_and_flags_stamped_after_2038(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=self.LATE)
        self.t.file(NODE + ".BSY", when=self.LATE + 2)
        self.t.file(NODE + ".CSY", when=self.LATE + 600)
        self.expect([SESSION, "2", "OUTBOUND"], 1, kept("OUTBOUND\\006400C8.CSY", "2:100/200.0"))
        self.assertEqual(self.t.files(NODE), [NODE + ".CSY"])


class Layout(Case):
    """Points, other zones and what is not a flag."""

    def test_points_and_zones(self):
        self.t.file("LINE1/BUSY.1",
                    "AKA 2:100/200\nAKA 2:100/200.3\nAKA 1:250/1\nAKA 1:250/1.7\n"
                    "AKA 4096:1/1\n")
        flags = ["OUTBOUND/006400C8.BSY", "OUTBOUND/006400C8.PNT/00000003.CSY",
                 "OUTBOUND.001/00FA0001.BSY", "OUTBOUND.001/00FA0001.PNT/00000007.BSY",
                 "OUTBOUND.1000/00010001.CSY"]
        status, text = 0, ""
        if TARGET == "dos":
            flags.pop()             # no four-character extension on DOS
            status, text = 2, too_long("4096:1/1.0")
        for f in flags:
            self.t.file(f)
        keep = ["OUTBOUND/006400C8.OUT", "OUTBOUND/006400C9.BSY",
                "OUTBOUND/006400C8.PNT/00000004.BSY", "OUTBOUND.003/00FA0001.BSY"]
        for f in keep:
            self.t.file(f)
        self.expect([SESSION, "2", "OUTBOUND"], status, text)
        left = [f for f in self.t.files() if not f.endswith("/")]
        self.assertEqual(sorted(left), sorted(keep + ["LINE1/BUSY.1"]))

    def test_zone_directories_that_dos_cannot_name(self):
        # DOS would cut OUT.1000 to OUT.100 (zone 256) and OUT.FFFF, zone -1
        # at 16 bits, to OUT.FFF (zone 4095): those flags are another
        # address's.  The 32-bit systems look in OUT.1000 and OUT.FFFFFFFF.
        for zone, beside, full in (("4096", "OUT.100", "OUT.1000"),
                                   ("-1", "OUT.FFF", "OUT.FFFFFFFF")):
            with self.subTest(zone=zone):
                self.t = Tree()
                self.addCleanup(self.t.close)
                self.t.file("BUSY.1", "AKA %s:1/1\r\n" % zone)
                for ext in (".BSY", ".CSY"):
                    self.t.file(beside + "/00010001" + ext)
                before = self.t.files()
                if TARGET == "dos":
                    self.expect(["BUSY.1", "2", "OUT"], 2, too_long("%s:1/1.0" % zone))
                    self.assertEqual(self.t.files(), before)
                else:
                    self.expect(["BUSY.1", "2", "OUT"], 0, "")
                    self.assertEqual(self.t.files(), before)
                    self.t.file(full + "/00010001.BSY")
                    self.expect(["BUSY.1", "2", "OUT"], 0, "")
                    self.assertEqual(self.t.files(), before + [full + "/"])

    def test_names_in_any_case(self):
        # The systems' file systems find a name in any case of its letters,
        # the session flag file's and the outbound's as well as the flags'.
        self.t.file("line1/Busy.1", "AKA 2:100/200\nAKA 1:250/1\n")
        for f in ("outbound/006400c8.bsy", "outbound/006400C8.Csy", "Outbound.001/00fa0001.bsy"):
            self.t.file(f)
        self.t.file("outbound/006400c9.bsy")
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), ["Outbound.001/", "line1/", "line1/Busy.1", "outbound/",
                                          "outbound/006400c9.bsy"])

    def test_numbers_at_the_width_of_the_target(self):
        # 40000 is 9C40 either way; DOS prints it as a 16-bit signed number.
        # Net 70000 needs five digits on the 32-bit targets and is 4464 on DOS.
        self.t.file("LINE1/BUSY.1", "AKA 2:40000/1\nAKA 2:70000/1\n")
        self.t.file("OUTBOUND/9C400001.BSY", when=T0 + 30)
        wide = "OUTBOUND/111700001.BSY" if BITS == 32 else "OUTBOUND/11700001.BSY"
        self.t.file(wide, when=T0 + 30)
        if BITS == 16:
            text = (kept("OUTBOUND\\9C400001.BSY", "2:-25536/1.0") +
                    kept("OUTBOUND\\11700001.BSY", "2:4464/1.0"))
        else:
            text = (kept("OUTBOUND\\9C400001.BSY", "2:40000/1.0") +
                    kept("OUTBOUND\\111700001.BSY", "2:70000/1.0"))
        self.expect([SESSION, "2", "OUTBOUND"], 1, text)

    def test_directory_with_a_flag_name_is_left_alone(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.dir("OUTBOUND/006400C8.BSY")
        self.t.file("OUTBOUND/006400C8.CSY")
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400C8.BSY/"])

    def test_exit_status_is_the_highest_result(self):
        # 2:100/200 kept (1), 2:100/201 removed (0), malformed (3).
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/201\nAKA 2:100\n")
        self.t.file("OUTBOUND/006400C8.BSY", when=T0 + 60)
        self.t.file("OUTBOUND/006400C9.CSY")
        self.expect([SESSION, "2", "OUTBOUND"], 3,
                    kept("OUTBOUND\\006400C8.BSY", "2:100/200.0") +
                    bad_address("2:100"))
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400C8.BSY"])


class Refusals(Case):
    def test_read_only_flag_cannot_be_deleted(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/201\n")
        self.t.file("OUTBOUND/006400C8.BSY").chmod(0o444)
        self.t.file("OUTBOUND/006400C8.CSY")
        self.t.file("OUTBOUND/006400C9.BSY", when=T0 + 100)
        self.expect([SESSION, "2", "OUTBOUND"], 2,
                    cant_delete("OUTBOUND\\006400C8.BSY", "2:100/200.0") +
                    kept("OUTBOUND\\006400C9.BSY", "2:100/201.0"))
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          "OUTBOUND/006400C8.BSY", "OUTBOUND/006400C9.BSY"])

    @only("os2", "windows")
    def test_flag_held_open_by_another_process_cannot_be_deleted(self):
        # The system deletes no file that is open, even when its holder
        # lets others read and write it.  Once the holder lets go, it goes.
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        self.t.file(NODE + ".BSY")
        self.t.file(NODE + ".CSY")
        with self.held_open("OUTBOUND\\006400C8.BSY"):
            self.expect([SESSION, "2", "OUTBOUND"], 2,
                        cant_delete("OUTBOUND\\006400C8.BSY", "2:100/200.0"))
            self.assertEqual(self.t.files(), ["HELD", "LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                              NODE + ".BSY"])
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/"])

    @only("os2", "windows")
    def test_session_flag_that_is_a_flag_stays(self):
        # The program's own handle on the session flag file keeps the
        # system from deleting it, also where it is the flag of an address
        # that it lists: the session flag file is only read.
        self.t.file(NODE + ".BSY", "AKA 2:100/200\n")
        self.t.file(NODE + ".CSY")
        self.expect(["OUTBOUND\\006400C8.BSY", "2", "OUTBOUND"], 2,
                    cant_delete("OUTBOUND\\006400C8.BSY", "2:100/200.0"))
        self.assertEqual(self.t.files(), ["OUTBOUND/", NODE + ".BSY"])

    def test_hidden_and_system_flags_are_not_found(self):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n")
        for ext, attr in ((".BSY", b"0x2"), (".CSY", b"0x4")):
            p = self.t.file(NODE + ext)
            os.setxattr(p, "user.DOSATTRIB", attr)
        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
        self.assertEqual(self.t.files(), ["LINE1/", "LINE1/BUSY.1", "OUTBOUND/",
                                          NODE + ".BSY", NODE + ".CSY"])


class DaylightSaving(Case):
    """Stamps around the change of the clocks: TZ selects the rule."""

    def pair(self, tz, session, flag, system_env=None):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=local_epoch(tz, *session))
        self.t.file(NODE + ".BSY", when=local_epoch(tz, *flag))
        return self.t.run(SESSION, "2", "OUTBOUND", tz=tz, system_env=system_env)

    @only("dos", "os2")
    def test_april_changeover(self):
        # The pair is 2 seconds apart with daylight saving and 3602 without:
        # removed when the switch is on, kept when it is off.  A TZ that is
        # not well formed, and no TZ, leave the switch on.
        s, f = (1999, 4, 4, 1, 59, 58), (1999, 4, 4, 3, 0, 0)
        on, off = (0, False), (1, True)
        cases = [
            ("EST5EDT", on), ("EST5", off), ("AST4", off), ("ZST5", off), ("zst5", off),
            ("JST-9", off), ("EST5adt", on), ("EST5E[T", off), ("EST5E{T", off),
            ("UTC:", on), ("-ST5", on), (None, on),
        ]
        for tz, want in cases:
            with self.subTest(tz=tz):
                status, out = self.pair(tz, s, f)
                self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), want)
                shown = kept("OUTBOUND\\006400C8.BSY", "2:100/200.0") if want == off else ""
                self.assertEqual(out, BANNER + output(shown))

    @only("dos", "os2")
    def test_tz_is_found_by_its_whole_name(self):
        s, f = (1999, 4, 4, 1, 59, 58), (1999, 4, 4, 3, 0, 0)
        for name in ("XZ", "T", "TZZ"):
            with self.subTest(name=name):
                status, _ = self.pair(None, s, f, system_env={name: "EST5"})
                self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), (0, False))
        status, _ = self.pair(None, s, f, system_env={"TZ": "EST5"})
        self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), (1, True))

    @only("dos")
    def test_tz_as_the_first_variable_of_the_environment(self):
        # With PATH and COMSPEC cleared, TZ=EST5 is the first string of the
        # program's environment block: found there, it turns the switch off.
        s, f = (1999, 4, 4, 1, 59, 58), (1999, 4, 4, 3, 0, 0)
        status, out = self.pair(None, s, f, system_env={"PATH": "", "COMSPEC": "", "TZ": "EST5"})
        self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), (1, True))
        self.assertEqual(out, BANNER + output(kept("OUTBOUND\\006400C8.BSY", "2:100/200.0")))

    @only("dos")
    def test_tz_value_is_cut_at_255_characters(self):
        # UNFLAG.COM copies at most 255 characters of TZ: EST5, zeros, EDT
        # in 255 characters keeps EDT whole (on); in 256 the copy ends in ED,
        # and two letters name no daylight zone (off).  EST5 and zeros in 255
        # show that a value that long is set and found (off).
        s, f = (1999, 4, 4, 1, 59, 58), (1999, 4, 4, 3, 0, 0)
        on, off = (0, False), (1, True)
        for tz, want in (("EST5" + "0" * 248 + "EDT", on), ("EST5" + "0" * 249 + "EDT", off),
                         ("EST5" + "0" * 251, off)):
            with self.subTest(length=len(tz), end=tz[-3:]):
                status, _ = self.pair(None, s, f, system_env={"TZ": tz})
                self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), want)

    @only("dos", "os2")
    def test_calendar(self):
        cases = [
            # a leap day counts: 2 seconds apart
            ("UTC0", (2024, 3, 1, 0, 0, 0), (2024, 2, 29, 23, 59, 58)),
            # the first Sunday of April 2018 is the 1st
            ("EST5EDT", (2018, 4, 1, 1, 59, 58), (2018, 4, 1, 3, 0, 0)),
        ]
        for tz, s, f in cases:
            with self.subTest(tz=tz, session=s):
                status, out = self.pair(tz, s, f)
                self.assertEqual((status, out, self.t.path(NODE + ".BSY").exists()),
                                 (0, BANNER, False))

    @only("dos", "os2")
    def test_october_changeover(self):
        s, f = (1999, 10, 31, 1, 59, 58), (1999, 10, 31, 2, 0, 0)
        status, _ = self.pair("EST5", s, f)
        self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), (0, False))
        status, _ = self.pair("EST5EDT", s, f)
        self.assertEqual((status, self.t.path(NODE + ".BSY").exists()), (1, True))


class WindowsDaylightSaving(Case):
    """On Windows a TZ without the form of a TZ rule leaves the switch to the
    system: on while it is in daylight time."""

    S, F = (1999, 10, 31, 1, 59, 58), (1999, 10, 31, 2, 0, 0)

    def pair(self, tz):
        self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=windows_epoch(tz, *self.S))
        self.t.file(NODE + ".BSY", when=windows_epoch(tz, *self.F))
        status, _ = self.t.run(SESSION, "2", "OUTBOUND", tz=tz)
        return status, self.t.path(NODE + ".BSY").exists()

    @only("windows")
    def test_system_zone_decides_without_a_rule(self):
        for zone in ("Australia/Sydney", "America/New_York", "UTC"):
            with self.subTest(zone=zone):
                on = offset_now(zone)[1]
                self.assertEqual(self.pair(zone), (1, True) if on else (0, False))

    @only("windows")
    def test_a_rule_in_tz_decides(self):
        self.assertEqual(self.pair("EST5EDT"), (1, True))
        self.assertEqual(self.pair("EST5"), (0, False))

    @only("windows")
    def test_utc_stamps_are_judged_right_with_the_rule_off(self):
        # The disk keeps UTC, as NTFS does (and Linux under wine), and
        # UNFLAGN shifts every stamp by the one offset in force: two stamps
        # differ by their real distance.  Across 2:00 on the first Sunday
        # of April, as UNFLAGN sees them, the rule only adds an hour: with
        # TZ=CET-1CEST a flag 2 seconds off is kept and one an hour off is
        # deleted.  TZ=CET-1, as the manual says for NTFS, judges both right.
        cases = [
            # TZ, the seconds from the session flag to the flag, kept
            ("CET-1CEST", 2, True),
            ("CET-1CEST", 3600, False),
            ("CET-1", 2, False),
            ("CET-1", 3600, True),
        ]
        for tz, apart, keep in cases:
            with self.subTest(tz=tz, apart=apart):
                # 01:59:58 on 5 April 2026 as UNFLAGN sees it, and the flag
                # at 02:00:00 or 02:59:58.
                session = windows_epoch(tz, 2026, 4, 5, 1, 59, 58)
                self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=session)
                self.t.file(NODE + ".BSY", when=session + apart)
                self.expect([SESSION, "2", "OUTBOUND"], 1 if keep else 0,
                            kept("OUTBOUND\\006400C8.BSY", "2:100/200.0") if keep else "",
                            tz=tz)
                self.assertEqual(self.t.path(NODE + ".BSY").exists(), keep)


class UnknownTimes(Case):
    """Windows cannot express a stamp before 1980 or after 2107 as a DOS
    time, nor can OS/2's FAT hold it (the DOSCALLS on POSIX give it with
    no date):
    such a stamp is named, the flags it leaves unjudged stay, and
    the status is 2, not the 1 of another line's flag.  A negative
    difftime looks at no stamp and still removes.  TZ=UTC makes the
    stamps the program sees the files' own."""

    OLD = calendar.timegm((1975, 6, 1, 12, 0, 0))
    LAST = calendar.timegm((2107, 12, 31, 23, 59, 58))     # the last that converts
    PAST = calendar.timegm((2108, 1, 1, 0, 0, 0))          # the first that does not

    def flags_left(self):
        return self.t.files("OUTBOUND/0064")

    @only("os2", "windows")
    def test_flag_stamps_at_the_edges_of_the_range(self):
        # A flag stamped outside the range is named, for that flag only;
        # the other flag, stamped like the session flag, goes.
        for session_time, flag_time, converts in ((T0, self.OLD, False),
                                                  (self.LAST, self.LAST, True),
                                                  (T0, self.PAST, False)):
            for ext, other in ((".BSY", ".CSY"), (".CSY", ".BSY")):
                with self.subTest(ext=ext, flag=time.gmtime(flag_time)[:6]):
                    self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=session_time)
                    self.t.file(NODE + ext, when=flag_time)
                    self.t.file(NODE + other, when=session_time)
                    if converts:
                        self.expect([SESSION, "2", "OUTBOUND"], 0, "")
                        self.assertEqual(self.flags_left(), [])
                        continue
                    self.expect([SESSION, "2", "OUTBOUND", "2000000000"], 2,
                                no_time("OUTBOUND\\006400C8" + ext))
                    self.assertEqual(self.flags_left(), [NODE + ext])
                    self.expect([SESSION, "2", "OUTBOUND", "-1"], 0, "")
                    self.assertEqual(self.flags_left(), [])

    @only("os2", "windows")
    def test_session_flag_stamps_at_the_edges_of_the_range(self):
        # Named once for the two flags of two addresses; the flags stay.
        for session_time, converts in ((self.OLD, False), (self.LAST, True), (self.PAST, False)):
            with self.subTest(session=time.gmtime(session_time)[:6]):
                self.t.file("LINE1/BUSY.1", "AKA 2:100/200\nAKA 2:100/201\n", when=session_time)
                self.t.file(NODE + ".BSY", when=self.LAST)
                self.t.file("OUTBOUND/006400C9.CSY", when=self.LAST)
                if converts:
                    self.expect([SESSION, "2", "OUTBOUND"], 0, "")
                    self.assertEqual(self.flags_left(), [])
                    continue
                self.expect([SESSION, "2", "OUTBOUND", "16"], 2,
                            no_time(SESSION)
                            + age_unknown("OUTBOUND\\006400C8.BSY", "2:100/200.0")
                            + age_unknown("OUTBOUND\\006400C9.CSY", "2:100/201.0"))
                self.assertEqual(self.flags_left(), [NODE + ".BSY", "OUTBOUND/006400C9.CSY"])
                self.expect([SESSION, "2", "OUTBOUND", "-1"], 0, "")
                self.assertEqual(self.flags_left(), [])

    @only("os2", "windows")
    def test_session_flag_and_flags_all_outside_the_range(self):
        # Two stamps that cannot be read never compare alike, not even
        # when they are the same.
        for session, flag in (((1979, 6, 1, 12, 0, 0), (1975, 6, 1, 12, 0, 0)),
                              ((1975, 6, 1, 12, 0, 0), (1975, 6, 1, 12, 0, 0)),
                              ((2110, 6, 1, 12, 0, 0), (2120, 6, 1, 12, 0, 0))):
            with self.subTest(session=session[0], flag=flag[0]):
                self.t.file("LINE1/BUSY.1", "AKA 2:100/200\n", when=calendar.timegm(session))
                for ext in (".BSY", ".CSY"):
                    self.t.file(NODE + ext, when=calendar.timegm(flag))
                self.expect([SESSION, "2", "OUTBOUND"], 2,
                            no_time(SESSION)
                            + age_unknown("OUTBOUND\\006400C8.BSY", "2:100/200.0")
                            + age_unknown("OUTBOUND\\006400C8.CSY", "2:100/200.0"))
                self.assertEqual(self.flags_left(), [NODE + ".BSY", NODE + ".CSY"])

    @only("windows")
    def test_session_flag_with_no_time_at_all(self):
        # A named pipe has no last-write time that GetFileTime can give.
        data = b"AKA 2:100/200\r\n"
        self.t.file("LINE1/BUSY.1", data)
        pipe = "\\\\.\\pipe\\" + self.t.root.name
        left = no_time(pipe) + age_unknown("OUTBOUND\\006400C8.BSY", "2:100/200.0")
        for difftime, status, text in (("15", 2, left), ("-1", 0, "")):
            with self.subTest(difftime=difftime):
                self.t.file(NODE + ".BSY")
                with self.windows_helper("FEEDPIPE.EXE", "FED", pipe, SESSION, str(len(data)),
                                         "FED"):
                    self.expect([pipe, "2", "OUTBOUND", difftime], status, text, session=data)
                self.assertEqual(self.flags_left(), [NODE + ".BSY"] if status else [])
