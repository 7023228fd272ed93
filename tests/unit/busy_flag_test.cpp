// The age test of one flag and its removal, over the in-memory system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fake/fake_sys.h"
#include "sweep/sweep.h"

namespace {

const char outbound[] = "C:\\OUT";
const char bsy_path[] = "C:\\OUT\\00640001.BSY";
const fido_address node = {2, 100, 1, 0};
const char session_path[] = "C:\\LINE\\BUSY.1";

// A session stamp as the run driver hands it over, its time read.
session_stamp *known(packed_time t, bool dst = true)
{
    static session_stamp s;
    s = {session_path, t, true, false, dst};
    return &s;
}

struct busy_flag : testing::Test {
    void SetUp() override { fake::reset(); }
};

TEST_F(busy_flag, decides_by_the_magnitude_of_the_difference)
{
    const struct {
        int offset;         // flag time minus session time
        long difftime;
        bool kept;
    } cases[] = {
        {0, 0, false},   {0, 15, false},  {0, 16, false},
        {16, 16, false}, {18, 16, true},  {-16, 16, false}, {-18, 16, true},
        {14, 15, false}, {16, 15, true},  {-14, 15, false}, {-16, 15, true},
        {2, 0, true},    {-2, 0, true},   {2, 2, false},
        {58, -1, false}, {-58, -1, false}, {0, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " difftime " << c.difftime);
        fake::reset();
        fake::add(bsy_path, "", off_session(c.offset));
        tint r = check_busy_flag(&node, 2, known(session), (tint)c.difftime, outbound, ".BSY");
        EXPECT_EQ(r, c.kept ? 1 : 0);
        EXPECT_EQ(fake::exists(bsy_path), c.kept);
        EXPECT_EQ(fake::st.lookups, strings{bsy_path});
        EXPECT_EQ(fake::st.deletes, c.kept ? strings{} : strings{bsy_path});
        EXPECT_EQ(fake::output(), c.kept ? kept(bsy_path, "2:100/1.0") : "");
    }
}

TEST_F(busy_flag, an_absent_flag_gives_0_silently)
{
    for (long difftime : {15L, 0L, -1L}) {
        fake::reset();
        EXPECT_EQ(check_busy_flag(&node, 2, known(session), (tint)difftime, outbound, ".CSY"), 0);
        EXPECT_EQ(fake::st.lookups, strings{"C:\\OUT\\00640001.CSY"});
        EXPECT_TRUE(fake::st.deletes.empty());
        EXPECT_EQ(fake::output(), "");
    }
}

TEST_F(busy_flag, a_refused_deletion_is_reported_and_gives_2)
{
    for (long difftime : {15L, -1L}) {
        fake::reset();
        fake::add(bsy_path, "", session).read_only = true;
        EXPECT_EQ(check_busy_flag(&node, 2, known(session), (tint)difftime, outbound, ".BSY"), 2);
        EXPECT_TRUE(fake::exists(bsy_path));
        EXPECT_EQ(fake::st.deletes, strings{bsy_path});
        EXPECT_EQ(fake::output(), cant_delete(bsy_path, "2:100/1.0"));
    }
}

// The messages show the address fields in signed decimal of the target's
// int, the point always; the path is the one looked up.
TEST_F(busy_flag, messages_show_the_address_as_stored)
{
    const struct {
        fido_address a;
        const char *path;
        const char *shown32, *shown16;
    } cases[] = {
        {{1, 250, 1, 7}, "C:\\OUT.001\\00FA0001.PNT\\00000007.BSY", "1:250/1.7", nullptr},
        {{2, (tint)40000, (tint)65535, (tint)32768}, "C:\\OUT\\9C40FFFF.PNT\\00008000.BSY",
         "2:40000/65535.32768", "2:-25536/-1.-32768"},
        {{-5, -1, 0, 0}, nullptr, "-5:-1/0.0", nullptr},
    };
    for (const auto &c : cases) {
        std::string path = c.path ? c.path
                                  : by_width<std::string>("C:\\OUT.FFFB\\FFFF0000.BSY",
                                                          "C:\\OUT.FFFFFFFB\\FFFFFFFF0000.BSY");
        std::string shown = dos_width && c.shown16 ? c.shown16 : c.shown32;
        SCOPED_TRACE(path);

        fake::reset();
        fake::add(path, "", off_session(30));
        EXPECT_EQ(check_busy_flag(&c.a, 2, known(session), 15, outbound, ".BSY"), 1);
        EXPECT_EQ(fake::output(), kept(path, shown));

        fake::reset();
        fake::add(path, "", session).refuse_delete = true;
        EXPECT_EQ(check_busy_flag(&c.a, 2, known(session), 15, outbound, ".BSY"), 2);
        EXPECT_EQ(fake::output(), cant_delete(path, shown));
    }
}

// A time that cannot be read (the session flag's, or the flag's own)
// never lets a flag go unless the age test is off, nor makes it another
// line's: the stamp is named, the flag stays, result 2.  The session flag's
// is what counts when both are unknown.
TEST_F(busy_flag, an_unknown_time_is_named_and_keeps_the_flag_unless_the_test_is_off)
{
    const std::string session_report = "Can't read the time of C:\\LINE\\BUSY.1!\r\n";
    const std::string left = "Age of " + std::string(bsy_path) + " for 2:100/1.0 unknown!\r\n";
    const std::string flag_report = "Can't read the time of " + std::string(bsy_path) + "!\r\n";
    const struct {
        bool session_known, flag_timed;
        long difftime;
        tint result;
        std::string printed;
    } cases[] = {
        {false, true, 15, 2, session_report + left},
        {false, true, 0, 2, session_report + left},
        {false, true, 32767, 2, session_report + left},
        {false, false, 15, 2, session_report + left},
        {true, false, 15, 2, flag_report},
        {true, false, 0, 2, flag_report},
        {false, true, -1, 0, ""},
        {true, false, -1, 0, ""},
        {false, false, -1, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.session_known << c.flag_timed << " " << c.difftime);
        fake::reset();
        fake::add(bsy_path, "", session).untimed = !c.flag_timed;
        session_stamp *s = known(session);
        s->known = c.session_known;
        tint r = check_busy_flag(&node, 2, s, (tint)c.difftime, outbound, ".BSY");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(fake::exists(bsy_path), r != 0);
        EXPECT_EQ(fake::st.deletes, r != 0 ? strings{} : strings{bsy_path});
        EXPECT_EQ(fake::output(), c.printed);
    }
}

// The session flag's unknown time is named once, at the first flag that
// it leaves unjudged, however many follow; an absent flag names nothing.
TEST_F(busy_flag, the_unknown_session_time_is_named_once)
{
    const char csy_path[] = "C:\\OUT\\00640001.CSY";
    session_stamp s = {session_path, 0, false, false, true};
    EXPECT_EQ(check_busy_flag(&node, 2, &s, 15, outbound, ".BSY"), 0);
    EXPECT_EQ(fake::output(), "");
    fake::add(bsy_path, "", session);
    fake::add(csy_path, "", session);
    EXPECT_EQ(check_busy_flag(&node, 2, &s, 15, outbound, ".BSY"), 2);
    EXPECT_EQ(check_busy_flag(&node, 2, &s, 15, outbound, ".CSY"), 2);
    EXPECT_EQ(fake::output(), "Can't read the time of C:\\LINE\\BUSY.1!\r\n"
                              "Age of C:\\OUT\\00640001.BSY for 2:100/1.0 unknown!\r\n"
                              "Age of C:\\OUT\\00640001.CSY for 2:100/1.0 unknown!\r\n");
    EXPECT_TRUE(fake::exists(bsy_path) && fake::exists(csy_path));
}

TEST_F(busy_flag, the_dst_switch_decides_across_a_clock_change)
{
    const struct {
        packed_time session, flag;
        bool dst;
        tint result;
    } cases[] = {
        {pack(1999, 4, 4, 1, 59, 58), pack(1999, 4, 4, 3, 0, 0), true, 0},
        {pack(1999, 4, 4, 1, 59, 58), pack(1999, 4, 4, 3, 0, 0), false, 1},
        {pack(1999, 10, 31, 1, 59, 58), pack(1999, 10, 31, 2, 0, 0), true, 1},
        {pack(1999, 10, 31, 1, 59, 58), pack(1999, 10, 31, 2, 0, 0), false, 0},
    };
    for (const auto &c : cases) {
        fake::reset();
        fake::add(bsy_path, "", c.flag);
        EXPECT_EQ(check_busy_flag(&node, 2, known(c.session, c.dst), 15, outbound, ".BSY"), c.result)
            << "dst " << c.dst;
    }
}

#if UNFLAG_INT_BITS == 32
// Differences beyond 32 bits stay exact: with the widest difftime of the
// 32-bit targets, 60 years lie within it and 128 years do not.  (A 16-bit
// difftime is too narrow to tell these apart.)
TEST_F(busy_flag, compares_differences_of_more_than_68_years_exactly)
{
    const struct {
        packed_time session, flag;
        tint result;
    } cases[] = {
        {pack(1980, 1, 1), pack(2040, 1, 1), 0},
        {pack(2040, 1, 1), pack(1980, 1, 1), 0},
        {pack(1980, 1, 1), pack(2107, 12, 31, 23, 59, 58), 1},
        {pack(2107, 12, 31, 23, 59, 58), pack(1980, 1, 1), 1},
    };
    for (const auto &c : cases) {
        fake::reset();
        fake::add(bsy_path, "", c.flag);
        EXPECT_EQ(check_busy_flag(&node, 2, known(c.session), (tint)2147483647L, outbound, ".BSY"),
                  c.result)
            << std::hex << c.session << " " << c.flag;
    }
}
#endif

// A flag path of 255 characters is used; one more and it is never looked
// up or deleted under a shortened name, only reported.
TEST_F(busy_flag, a_path_too_long_for_the_buffer_is_reported_untouched)
{
    for (long difftime : {15L, -1L}) {
        std::string fits(242, 'o');
        fake::reset();
        fake::add(fits + "\\00640001.BSY", "", session);
        EXPECT_EQ(check_busy_flag(&node, 2, known(session), (tint)difftime, fits.c_str(), ".BSY"), 0);
        ASSERT_EQ(fake::st.lookups.size(), 1u);
        EXPECT_EQ(fake::st.lookups[0].size(), 255u);
        EXPECT_EQ(fake::st.deletes.size(), 1u);

        std::string too_long(243, 'o');
        fake::reset();
        fake::add(too_long + "\\00640001.BSY", "", session);
        EXPECT_EQ(check_busy_flag(&node, 2, known(session), (tint)difftime, too_long.c_str(), ".BSY"), 2);
        EXPECT_TRUE(fake::st.lookups.empty());
        EXPECT_TRUE(fake::st.deletes.empty());
        EXPECT_EQ(fake::output(), crlf("Path of .BSY flag for 2:100/1.0 too long!\n"));
    }
}


// A flag whose full path the system cannot name (a relative outbound below
// a deep current directory) may be there: it is reported, never deleted,
// whatever difftime says.
TEST_F(busy_flag, a_flag_the_system_cannot_name_is_reported_untouched)
{
    for (long difftime : {15L, -1L}) {
        fake::reset();
        fake::add(bsy_path, "", session).name_too_long = true;
        EXPECT_EQ(check_busy_flag(&node, 2, known(session), (tint)difftime, outbound, ".BSY"), 2);
        EXPECT_TRUE(fake::st.deletes.empty());
        EXPECT_EQ(fake::output(), crlf("Path of .BSY flag for 2:100/1.0 too long!\n"));
    }
}

// Where names are 8.3 (DOS), a zone whose extension takes four hexadecimal
// digits has no directory of its own: the system would cut OUT.1000 to
// OUT.100, zone 256's.  Such a flag is reported and never looked up.
TEST_F(busy_flag, a_zone_directory_the_system_cannot_name_is_reported_untouched)
{
    const struct {
        int limit;          // the extension's limit: 3 on DOS, none (0) elsewhere
        long zone, defzone;
        const char *looked_up;  // nullptr: reported, not looked up
    } cases[] = {
        {3, 4095, 2, "C:\\OUT.FFF\\00010001.BSY"},
        {3, 0, 2, "C:\\OUT.000\\00010001.BSY"},
        {3, 256, 2, "C:\\OUT.100\\00010001.BSY"},
        {3, 4096, 2, nullptr},
        {3, 65535, 2, nullptr},
        {3, -1, 2, nullptr},
        {3, 4096, 4096, "C:\\OUT\\00010001.BSY"},  // the outbound itself
        {3, -1, -1, "C:\\OUT\\00010001.BSY"},
        {0, 4096, 2, "C:\\OUT.1000\\00010001.BSY"},
    };
    for (const auto &c : cases) {
        fido_address a = {(tint)c.zone, 1, 1, 0};
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " zone " << c.zone);
        for (long difftime : {15L, -1L}) {
            fake::reset();
            fake::st.names_8_3 = c.limit == 3;
            fake::add("C:\\OUT.100\\00010001.BSY", "", session);
            if (c.looked_up)
                fake::add(c.looked_up, "", session);
            tint r = check_busy_flag(&a, (tint)c.defzone, known(session), (tint)difftime, outbound,
                                     ".BSY");
            EXPECT_TRUE(fake::exists("C:\\OUT.100\\00010001.BSY") || c.zone == 256);
            if (c.looked_up) {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(fake::st.lookups, strings{c.looked_up});
                EXPECT_EQ(fake::st.deletes, strings{c.looked_up});
                EXPECT_EQ(fake::output(), "");
            } else {
                EXPECT_EQ(r, 2);
                EXPECT_TRUE(fake::st.lookups.empty());
                EXPECT_TRUE(fake::st.deletes.empty());
                EXPECT_EQ(fake::output(), "Path of .BSY flag for " +
                                              std::to_string((long)a.zone) + ":1/1.0 too long!\r\n");
            }
        }
    }
}

}
