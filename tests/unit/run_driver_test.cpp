// Whole runs of the program over the in-memory system: arguments, the
// session flag file, the flags, the messages and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fake/fake_sys.h"
#include "platform/start.h"
#include "sweep/sweep.h"

namespace {

const char sess[] = "C:\\FLAGS\\BUSY.1";

// The program's name stands in the text twice and is taken from the fake. The text is written with
// plain line feeds, and crlf() gives it the line ends that the console writes.
std::string usage()
{
    const std::string name = fake::program_name;
    return crlf(name + " <session_flag> <defzone> <binkoutbound> [<difftime>]\n\n"
                "Parameters:\n\n"
                "  <session_flag> - flag, defined in Flag_Session variable in T-MAIL.CTL\n"
                "  <defzone>      - zone of your main address\n"
                "  <binkoutbound> - path to bink outbound for default zone\n"
                "  <difftime>     - valid difference in the creation date of session flag\n"
                "                   and busy flags in seconds (default is 15). If you use\n"
                "                   switch -NetWare for T-Mail the set it as -1.\n\n"
                "Usage:\n\n"
                "  T-MAIL.CTL:\n"
                "    Flag_Session busy.%taskno%\n\n"
                "  EVENTS.CTL:\n"
                "    Start Exec " + name +
                " C:\\T-MAIL\\FLAGS\\busy.%taskno% 2 C:\\T-MAIL\\OUTBOUND\n\n");
}

// The program runs inside the test process, so a test that makes several runs must call
// fake::reset() between them, or files, output and counters of the last run would remain.
struct driver : testing::Test {
    void SetUp() override { fake::reset(); }

    // Runs the program on the arguments behind its name.
    tint run(const strings &args)
    {
        // argv will point into these strings, so they are kept in a member that lives through the
        // call.
        storage = args;
        // The name must go in before the pointers are taken, because inserting can move the
        // strings.
        storage.insert(storage.begin(), "C:\\UNFLAG.EXE");
        std::vector<char *> argv;
        for (std::string &s : storage)
            argv.push_back(&s[0]);
        // As in a real argv, a null pointer follows the last argument. It is not part of the count
        // passed below.
        argv.push_back(nullptr);
        return unflag_main((tint)storage.size(), argv.data());
    }
    // The usual run: session flag file with these lines, zone 2, C:\OUT.
    tint run_lines(const std::string &lines, const strings &more = {})
    {
        // The file's own time is the session time, against which the tests set the times of the
        // flags.
        fake::add(sess, lines, session);
        strings args = {sess, "2", "C:\\OUT\\"};
        // What stands in more follows the outbound path, so its first entry is the difftime
        // argument.
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
    strings storage;
};

TEST(convert_number, blanks_sign_digits_and_wrapping)
{
    // Conversion stops at the first character that is no digit and gives 0 if there was none.
    // Larger numbers wrap at the target's width: 65538 is 2 on 16 bits, and 4294967298 is 2 on
    // both. The string "\x0E" "5" is split because the 5 would otherwise belong to the hex escape.
    const struct {
        const char *text;
        long v16, v32;
    } cases[] = {
        {"2", 2, 2},
        {" \t\n\v\f\r7", 7, 7},
        {"+5", 5, 5},
        {"-5", -5, -5},
        {"-0", 0, 0},
        {"2abc", 2, 2},
        {"2:1", 2, 2},
        {"20x", 20, 20},
        {"", 0, 0},
        {"abc", 0, 0},
        {"- 5", 0, 0},
        {"+-5", 0, 0},
        {"\b5", 0, 0},
        {"\x0E" "5", 0, 0},
        {"0x10", 0, 0},
        {"32767", 32767, 32767},
        {"32768", -32768, 32768},
        {"65535", -1, 65535},
        {"65536", 0, 65536},
        {"65538", 2, 65538},
        {"-65535", 1, -65535},
        {"2147483648", 0, -2147483647L - 1},
        {"4294967295", -1, -1},
        {"4294967298", 2, 2},
        {"-4294967298", -2, -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convert_number(c.text), by_width(c.v16, c.v32))
            << testing::PrintToString(std::string(c.text));
}

TEST_F(driver, a_wrong_argument_count_prints_the_usage)
{
    // These are 0, 2 and 5 arguments behind the name; 3 and 4 are accepted.
    const strings counts[] = {
        {},
        {sess, "2"},
        {sess, "2", "C:\\OUT", "15", "x"},
    };
    for (const strings &args : counts) {
        fake::reset();
        // A usable session file is present, so the empty list of opens shows that the count is
        // checked before the file is touched.
        fake::add(sess, "AKA 2:100/1\n", session);
        EXPECT_EQ(run(args), 6);
        EXPECT_EQ(fake::output(), banner() + usage());
        EXPECT_TRUE(fake::st.opens.empty());
        EXPECT_EQ(fake::st.crit_calls, 0);
    }
}

TEST_F(driver, a_zone_of_0_is_refused)
{
    // All of these convert to 0: "abc" and "" have no digits, and "0x1" stops at the x.
    strings zones = {"0", "-0", "abc", "", "0x1"};
    // 65536 is 0 only where int has 16 bits; on 32 bits it is a valid zone.
    if (dos_width)
        zones.push_back("65536");
    for (const std::string &z : zones) {
        SCOPED_TRACE(z);
        fake::reset();
        fake::add(sess, "AKA 2:100/1\n", session);
        EXPECT_EQ(run({sess, z, "C:\\OUT"}), 5);
        // Unlike the other messages, this one has no line end.
        EXPECT_EQ(fake::output(), banner() + "Illegal default zone.");
        EXPECT_TRUE(fake::st.opens.empty());
        EXPECT_EQ(fake::st.crit_calls, 0);
    }
}

// Every other zone is taken as converted; the lookups show which one.
TEST_F(driver, every_nonzero_zone_is_taken)
{
    // The two flags give the answer for 32 and for 16 bits. They differ only for 65538, which
    // wraps to 2 on 16 bits.
    const struct {
        const char *zone;
        bool is_2;      // the address's zone 2 is the default zone
        bool is_2_16;
    } cases[] = {
        {"2", true, true},     {" 2", true, true},     {"+2", true, true},
        {"2abc", true, true},  {"\t2:1", true, true},  {"-1", false, false},
        {"3", false, false},   {"65538", false, true}, {"4294967298", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        fake::reset();
        fake::add(sess, "AKA 2:100/1\n", session);
        EXPECT_EQ(run({sess, c.zone, "C:\\OUT"}), 0);
        bool is_2 = by_width(c.is_2_16, c.is_2);
        // The address has zone 2. If the default zone is 2 as well, the flags are sought in the
        // plain outbound directory, otherwise in the one ending in .002.
        strings want = is_2 ? strings{"C:\\OUT\\00640001.BSY", "C:\\OUT\\00640001.CSY"}
                            : strings{"C:\\OUT.002\\00640001.BSY", "C:\\OUT.002\\00640001.CSY"};
        EXPECT_EQ(fake::st.lookups, want);
        // critical errors fail from before the open on
        ASSERT_GE(fake::st.events.size(), 2u);
        EXPECT_EQ(fake::st.events[0], "crit");
        EXPECT_EQ(fake::st.events[1], std::string("open ") + sess);
    }
    fake::reset();
    fake::add(sess, "", session);
    // An empty session file gives 0, so the 5 on 16 bits can only come from the refused zone.
    EXPECT_EQ(run({sess, "65536", "C:\\OUT"}), by_width(5, 0));
}

TEST_F(driver, a_missing_session_flag_file_gives_4_silently)
{
    EXPECT_EQ(run({sess, "2", "C:\\OUT"}), 4);
    EXPECT_EQ(fake::output(), banner());
    EXPECT_EQ(fake::st.opens, strings{sess});
    EXPECT_TRUE(fake::st.lookups.empty());

    // The file exists in these runs, so the error code alone makes it count as missing.
    for (int code : {3, 2, 18, 67}) {
        fake::reset();
        fake::add(sess, "AKA 2:100/1\n", session);
        fake::st.open_error = code;
        EXPECT_EQ(run({sess, "2", "C:\\OUT"}), 4);
        EXPECT_EQ(fake::output(), banner());
    }
}

TEST_F(driver, a_session_flag_file_that_cannot_be_opened_is_reported)
{
    // With these codes the exit status is still 4, but a message names the path, so a user can
    // tell the two situations apart.
    for (int code : {5, 32, 4, 0xFFFF}) {
        fake::reset();
        fake::add(sess, "AKA 2:100/1\n", session);
        fake::st.open_error = code;
        EXPECT_EQ(run({sess, "2", "C:\\OUT"}), 4);
        EXPECT_EQ(fake::output(), banner() + "UNFLAG can't open C:\\FLAGS\\BUSY.1\r\n");
        EXPECT_TRUE(fake::st.lookups.empty());
    }
    fake::reset();
    // No error code is set here: opening a directory fails by itself and is reported like the
    // codes above.
    fake::add("C:\\FLAGS").dir = true;
    EXPECT_EQ(run({"C:\\FLAGS", "2", "C:\\OUT"}), 4);
    EXPECT_EQ(fake::output(), banner() + "UNFLAG can't open C:\\FLAGS\r\n");
}

TEST_F(driver, one_trailing_backslash_leaves_the_outbound_path)
{
    // Just one backslash is removed, and a slash is not. From "C:\OUT\\" one remains, so the zone
    // suffix lands behind it as C:\OUT\.001. A lone backslash becomes the empty path and gives the
    // same names as "".
    const struct {
        const char *outbound;
        const char *node_bsy, *other_zone_bsy;
    } cases[] = {
        {"C:\\OUT\\", "C:\\OUT\\00640001.BSY", "C:\\OUT.001\\00FA0001.BSY"},
        {"C:\\OUT", "C:\\OUT\\00640001.BSY", "C:\\OUT.001\\00FA0001.BSY"},
        {"C:\\OUT\\\\", "C:\\OUT\\\\00640001.BSY", "C:\\OUT\\.001\\00FA0001.BSY"},
        {"C:/OUT/", "C:/OUT/\\00640001.BSY", "C:/OUT/.001\\00FA0001.BSY"},
        {"\\", "\\00640001.BSY", ".001\\00FA0001.BSY"},
        {"", "\\00640001.BSY", ".001\\00FA0001.BSY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outbound);
        fake::reset();
        fake::add(sess, "AKA 2:100/1\nAKA 1:250/1\n", session);
        EXPECT_EQ(run({sess, "2", c.outbound}), 0);
        ASSERT_EQ(fake::st.lookups.size(), 4u);
        EXPECT_EQ(fake::st.lookups[0], c.node_bsy);
        // Each address causes two lookups, .BSY and then .CSY, so index 2 is the .BSY of the
        // second address.
        EXPECT_EQ(fake::st.lookups[2], c.other_zone_bsy);
    }
}

TEST_F(driver, difftime_is_converted_or_15)
{
    // The offset is the flag's time minus the session's, in seconds, and a difference equal to the
    // limit still deletes: 20 passes with "20x", -22 does not. A text without digits is a limit of
    // 0, not the default, so offset 2 is kept. With -1 the age does not count, and even 58 is
    // deleted.
    const struct {
        const char *difftime;   // nullptr: absent
        int offset;
        bool kept;
    } cases[] = {
        {nullptr, 14, false}, {nullptr, -16, true}, {nullptr, 16, true},
        {"abc", 0, false},    {"abc", 2, true},     {"", 2, true},
        {"20x", 20, false},   {"20x", -22, true},   {"-1", 58, false},
        {" +30", 30, false},  {"30", 32, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.difftime ? c.difftime : "(absent)") << " "
                                        << c.offset);
        fake::reset();
        fake::add("C:\\OUT\\00640001.BSY", "", off_session(c.offset));
        strings more;
        // An absent argument and an empty one differ: only the absent one gives 15.
        if (c.difftime)
            more.push_back(c.difftime);
        EXPECT_EQ(run_lines("AKA 2:100/1\n", more), c.kept ? 1 : 0);
        EXPECT_EQ(fake::exists("C:\\OUT\\00640001.BSY"), c.kept);
    }
}

// A deleted or absent flag counts 0, a kept flag 1, a failed deletion 2 and a malformed address 3.
// The bad case stands before a good one in these lists, so returning the last result instead of
// the highest would fail.
TEST_F(driver, the_highest_result_is_the_exit_status)
{
    fake::add("C:\\OUT\\00640001.BSY", "", off_session(30));
    fake::add("C:\\OUT\\00640002.CSY", "", session).refuse_delete = true;
    fake::add("C:\\OUT\\00640003.BSY", "", session);
    EXPECT_EQ(run_lines("AKA 2:100/1\nAKA 2:100/2\nAKA 2:100/3\n"), 2);
    EXPECT_EQ(fake::output(), banner() + kept("C:\\OUT\\00640001.BSY", "2:100/1.0") +
                                  cant_delete("C:\\OUT\\00640002.CSY", "2:100/2.0"));
    // The failed deletion at the second address does not end the loop: the third is still looked
    // up and its flag deleted.
    EXPECT_EQ(fake::st.lookups,
              (strings{"C:\\OUT\\00640001.BSY", "C:\\OUT\\00640001.CSY", "C:\\OUT\\00640002.BSY",
                       "C:\\OUT\\00640002.CSY", "C:\\OUT\\00640003.BSY", "C:\\OUT\\00640003.CSY"}));
    EXPECT_FALSE(fake::exists("C:\\OUT\\00640003.BSY"));

    fake::reset();
    fake::add("C:\\OUT\\00640002.BSY", "", session).refuse_delete = true;
    EXPECT_EQ(run_lines("AKA 2:100/2\nAKA 2:100\nAKA 2:100/1\n"), 3);
    EXPECT_EQ(fake::output(), banner() + cant_delete("C:\\OUT\\00640002.BSY", "2:100/2.0") +
                                  bad_address("2:100"));

    fake::reset();
    fake::add("C:\\OUT\\00640001.BSY", "", off_session(30));
    EXPECT_EQ(run_lines("AKA 2:100/1\n"), 1);
}

TEST_F(driver, a_malformed_address_does_not_stop_the_run)
{
    fake::add("C:\\OUT\\00640001.BSY", "", session);
    fake::add("C:\\OUT\\00640001.CSY", "", session);
    // The last line is in lower case and must still count as an address line, or its two flags
    // would survive.
    EXPECT_EQ(run_lines("AKA 2:100\nRemark x\naka 2:100/1\n"), 3);
    EXPECT_EQ(fake::output(), banner() + bad_address("2:100"));
    EXPECT_FALSE(fake::exists("C:\\OUT\\00640001.BSY"));
    EXPECT_FALSE(fake::exists("C:\\OUT\\00640001.CSY"));
    EXPECT_EQ(fake::st.deletes, (strings{"C:\\OUT\\00640001.BSY", "C:\\OUT\\00640001.CSY"}));
}

TEST_F(driver, malformed_addresses_are_shown_trimmed)
{
    // Blanks at both ends go, those inside stay. A second address on the line makes the whole text
    // malformed instead of being ignored. "100%d" must be printed as text, not used as a format.
    const struct {
        const char *line, *shown;
    } cases[] = {
        {"AKA\n", ""},
        {"AKA     \r\n", ""},
        {"AKA", ""},
        {"AKA   2:100/10   x   \n", "2:100/10   x"},
        {"\tAKA 2:100/10@fidonet\n", "2:100/10@fidonet"},
        {"AKA 2:100/10 2:100/11\n", "2:100/10 2:100/11"},
        {"AKA 100%d\n", "100%d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        fake::reset();
        EXPECT_EQ(run_lines(c.line), 3);
        EXPECT_EQ(fake::output(), banner() + bad_address(c.shown));
        EXPECT_TRUE(fake::st.lookups.empty());
    }
}

// Both flags of an address are tested, .BSY first, whatever the first gives.
TEST_F(driver, each_address_has_its_bsy_then_its_csy_tested)
{
    fake::add("C:\\OUT\\00640001.BSY", "", session).refuse_delete = true;
    // The .CSY is 40 seconds older than the session, beyond the default 15, so it is kept and
    // gives 1. The refused .BSY gives 2, which becomes the exit status.
    fake::add("C:\\OUT\\00640001.CSY", "", off_session(-40));
    EXPECT_EQ(run_lines("AKA 2:100/1\n"), 2);
    EXPECT_EQ(fake::output(), banner() + cant_delete("C:\\OUT\\00640001.BSY", "2:100/1.0") +
                                  kept("C:\\OUT\\00640001.CSY", "2:100/1.0"));
    EXPECT_EQ(fake::st.lookups, (strings{"C:\\OUT\\00640001.BSY", "C:\\OUT\\00640001.CSY"}));
}

TEST_F(driver, files_without_address_lines_give_0)
{
    // The malformed 2:100 in the last string would give 3 if its line counted as an address line,
    // but the control character in front spoils the keyword. The literal is split because the A
    // would otherwise continue the hex escape.
    for (const char *lines : {"", "\r\n", "Remark 2:100/1\nAKAS 2:100/1\n   \n", "\x1A" "AKA 2:100\n"}) {
        fake::reset();
        EXPECT_EQ(run_lines(lines), 0);
        EXPECT_EQ(fake::output(), banner());
        EXPECT_TRUE(fake::st.lookups.empty());
        EXPECT_EQ(fake::st.closes, 1);
    }
}

// The session stamp is taken once, after the open and before any read;
// the file is closed at the end.
TEST_F(driver, takes_the_session_time_once_and_closes_the_file)
{
    EXPECT_EQ(run_lines("AKA 2:100/1\nAKA 2:100/2\nAKA 2:100/3"), 0);
    EXPECT_EQ(fake::st.lookups.size(), 6u) << "a last line without line end counts";
    strings ev;
    // Lookups are left out and repeats are merged, so the check is about the order of the steps
    // and does not depend on how many reads the file takes.
    for (const std::string &e : fake::st.events)
        if (e.compare(0, 5, "find ") != 0 && (ev.empty() || e != ev.back()))
            ev.push_back(e);
    EXPECT_EQ(ev, (strings{"crit", std::string("open ") + sess, "time", "read", "close"}));
}

// A session time that cannot be taken keeps every flag found (unless the
// age test is off) and is named once in the run, by the path as given.
TEST_F(driver, a_session_time_that_cannot_be_taken_is_named_once_and_keeps_every_flag)
{
    for (const char *difftime : {"15", "-1"}) {
        fake::reset();
        fake::add("C:\\OUT\\00640001.BSY", "", session);
        fake::add("C:\\OUT\\00640002.CSY", "", session);
        // Address 2:100/3 has no flag, so it must not cause an "unknown" message.
        fake::add(sess, "AKA 2:100/1\nAKA 2:100/3\nAKA 2:100/2\n", session).time_fails = true;
        bool off = difftime[0] == '-';
        // With the age test off no time is needed: both flags are deleted and the result is 0.
        // Otherwise a flag of unknown age counts 2, more than the 1 of a flag kept for its age.
        EXPECT_EQ(run({sess, "2", "C:\\OUT", difftime}), off ? 0 : 2);
        EXPECT_EQ(fake::exists("C:\\OUT\\00640001.BSY"), !off);
        EXPECT_EQ(fake::exists("C:\\OUT\\00640002.CSY"), !off);
        EXPECT_EQ(fake::output(),
                  banner() + (off ? "" : crlf(std::string("Can't read the time of ") + sess + "!\n"
                                              "Age of C:\\OUT\\00640001.BSY for 2:100/1.0 unknown!\n"
                                              "Age of C:\\OUT\\00640002.CSY for 2:100/2.0 unknown!\n")));
    }
}

// A read error ends the loop as the end of the file would: the lines
// before it have been handled, nothing is reported.  A piece that the error
// cut short is not handled either: "AKA 2:100/2" of "AKA 2:100/20" would
// name another address.
TEST_F(driver, a_read_error_ends_the_run_quietly)
{
    const std::string first = "AKA 2:100/1\n";
    const std::string cut = "AKA 2:100/20\n";
    // The first line has 12 bytes. With 489 blanks and a line feed that makes 502, so the block
    // ends after the 10 bytes "AKA 2:100/", which would pass as node 0. With 488 blanks one more
    // byte fits, and the block ends in "AKA 2:100/2".
    const std::string lines[] = {
        first + std::string(600, ' ') + "\nAKA 2:100/2\n",
        // the first block of 512 bytes ends behind "AKA 2:100/2"
        first + std::string(512 - first.size() - 11, ' ') + "\n" + cut,
        first + std::string(512 - first.size() - 12, ' ') + "\n" + cut,
    };
    for (const std::string &l : lines) {
        fake::reset();
        fake::add("C:\\OUT\\00640001.BSY", "", off_session(30));
        // This flag has the session's own time, so it would be deleted if the cut piece were
        // handled as 2:100/2.
        fake::add("C:\\OUT\\00640002.BSY", "", session);
        // The first read succeeds and the error comes after it, so the lines of the first block
        // are there to be handled.
        fake::st.read_error_after = 1;
        EXPECT_EQ(run_lines(l), 1);
        EXPECT_EQ(fake::output(), banner() + kept("C:\\OUT\\00640001.BSY", "2:100/1.0"));
        EXPECT_EQ(fake::st.lookups,
                  (strings{"C:\\OUT\\00640001.BSY", "C:\\OUT\\00640001.CSY"}));
        EXPECT_TRUE(fake::exists("C:\\OUT\\00640002.BSY"));
        EXPECT_EQ(fake::st.closes, 1);
    }
}

// A 300-character line reaches the loop as 257 characters and then 43
// with the line end, each piece a line of its own.
TEST_F(driver, a_long_line_is_handled_in_two_pieces)
{
    // 3 + 246 + 8 = 257 characters, so the first piece ends exactly behind the address.
    std::string first = "AKA" + std::string(257 - 3 - 8, ' ') + "2:100/10";
    std::string second = "AKA 2:100/11";
    second += std::string(43 - second.size(), ' ');
    ASSERT_EQ(first.size() + second.size(), 300u);
    EXPECT_EQ(run_lines(first + second + "\n"), 0);
    EXPECT_EQ(fake::st.lookups, (strings{"C:\\OUT\\0064000A.BSY", "C:\\OUT\\0064000A.CSY",
                                         "C:\\OUT\\0064000B.BSY", "C:\\OUT\\0064000B.CSY"}));
    EXPECT_EQ(fake::output(), banner());

    fake::reset();
    // The second piece now starts with the word x and is ignored as a line of its own. Joined to
    // the first piece, it would have made the address malformed.
    std::string third = "x 2:100/11" + std::string(33, ' ');
    EXPECT_EQ(run_lines(first + third + "\n"), 0);
    EXPECT_EQ(fake::st.lookups, (strings{"C:\\OUT\\0064000A.BSY", "C:\\OUT\\0064000A.CSY"}));
}

// TZ settles the switch before the first flag is judged.
TEST_F(driver, tz_decides_a_pair_across_the_spring_change)
{
    // The clock times are 1:59:58 and 3:00:00, which is 3602 seconds apart. If the clock jumps
    // from 2 to 3 that morning, the real difference is 2 seconds and the flag goes. EST5 names no
    // summer time, so the flag is kept. CET-1CEST gets the jump on this April date too.
    const struct {
        const char *tz;
        tint result;
    } cases[] = {{"EST5EDT", 0}, {"EST5", 1}, {"CET-1CEST", 0}};
    for (const auto &c : cases) {
        fake::reset();
        fake::set_tz(c.tz);
        fake::add("C:\\OUT\\00640001.BSY", "", pack(1999, 4, 4, 3, 0, 0));
        fake::add(sess, "AKA 2:100/1\n", pack(1999, 4, 4, 1, 59, 58));
        EXPECT_EQ(run({sess, "2", "C:\\OUT"}), c.result) << c.tz;
    }
}

}
