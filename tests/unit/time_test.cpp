// Time arithmetic on packed stamps and the daylight-saving rule.
#include <gtest/gtest.h>

#include "tests/fake/fake_sys.h"
#include "platform/start.h"
#include "sweep/sweep.h"

namespace {

TEST(time_arith, counts_seconds_since_1970_without_dst)
{
    const struct {
        packed_time t;
        int64_t seconds;
    } cases[] = {
        {pack(1980, 1, 1), 315532800},
        {pack(1984, 2, 29, 12, 34, 56), 446906096},
        {pack(1999, 4, 4, 1, 59, 58), 923191198},
        {pack(1999, 7, 1, 12, 0, 0), 930830400},
        {pack(2038, 1, 19, 3, 14, 8), 2147483648LL},
        // every fourth year is a leap year here, 2100 included
        {pack(2100, 2, 28), 4107456000LL},
        {pack(2100, 2, 29), 4107542400LL},
        {pack(2100, 3, 1), 4107628800LL},
        {pack(2107, 12, 31, 23, 59, 58), 4354905598LL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(packed_time_seconds(c.t, false), c.seconds) << std::hex << c.t;
}

TEST(time_arith, differences_are_exact_across_the_whole_range)
{
    const packed_time first = pack(1980, 1, 1), last = pack(2107, 12, 31, 23, 59, 58);
    EXPECT_EQ(packed_time_difference(last, first, true), 4039372798LL);
    EXPECT_EQ(packed_time_difference(first, last, true), -4039372798LL);
    EXPECT_EQ(packed_time_difference(pack(2038, 1, 19, 3, 14, 8), pack(2038, 1, 19, 3, 13, 50), true),
              18);
    EXPECT_EQ(packed_time_difference(pack(2105, 1, 1, 0, 0, 2), pack(2104, 1, 1), true),
              366LL * 86400 + 2);
}

TEST(time_arith, dst_switch_decides_differences_across_a_clock_change)
{
    const struct {
        packed_time session, flag;
        bool dst;
        int64_t diff;
    } cases[] = {
        {pack(1999, 4, 4, 1, 59, 58), pack(1999, 4, 4, 3, 0, 0), true, -2},
        {pack(1999, 4, 4, 1, 59, 58), pack(1999, 4, 4, 3, 0, 0), false, -3602},
        {pack(1999, 10, 31, 1, 59, 58), pack(1999, 10, 31, 2, 0, 0), true, -3602},
        {pack(1999, 10, 31, 1, 59, 58), pack(1999, 10, 31, 2, 0, 0), false, -2},
        // 1986 changed on the last Sunday of April, 1987 on the first
        {pack(1986, 4, 6, 1, 0, 0), pack(1986, 4, 6, 3, 0, 0), true, -7200},
        {pack(1986, 4, 27, 1, 59, 58), pack(1986, 4, 27, 3, 0, 0), true, -2},
        {pack(1987, 4, 5, 1, 59, 58), pack(1987, 4, 5, 3, 0, 0), true, -2},
        {pack(1987, 4, 26, 1, 0, 0), pack(1987, 4, 26, 3, 0, 0), true, -7200},
        // a first Sunday of April that is the 1st
        {pack(2018, 4, 1, 1, 59, 58), pack(2018, 4, 1, 3, 0, 0), true, -2},
        {pack(2018, 4, 1, 1, 59, 58), pack(2018, 4, 1, 3, 0, 0), false, -3602},
        // a leap day counts, with the switch either way
        {pack(2024, 3, 1, 0, 0, 0), pack(2024, 2, 29, 23, 59, 58), true, 2},
        {pack(2024, 3, 1, 0, 0, 0), pack(2024, 2, 29, 23, 59, 58), false, 2},
        {pack(2023, 3, 1, 0, 0, 0), pack(2023, 2, 28, 23, 59, 58), false, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(packed_time_difference(c.session, c.flag, c.dst), c.diff)
            << std::hex << c.session << " " << c.flag << " dst " << c.dst;
    }
}

TEST(time_arith, summer_stamps_count_an_hour_less_with_the_switch_on)
{
    int64_t off = packed_time_seconds(pack(1999, 7, 1, 12, 0, 0), false);
    EXPECT_EQ(packed_time_seconds(pack(1999, 7, 1, 12, 0, 0), true), off - 3600);
    EXPECT_EQ(packed_time_seconds(pack(1999, 1, 1), true), 915148800);
}

TEST(in_daylight_time, follows_the_changeover_sundays)
{
    const struct {
        int year, month, day, hour;
        bool dst;
    } cases[] = {
        {1999, 1, 15, 12, false},  {1999, 3, 31, 23, false}, {1999, 5, 1, 0, true},
        {1999, 9, 30, 23, true},   {1999, 11, 1, 0, false},  {1999, 12, 31, 12, false},
        // April from 1987 on: the first Sunday, from hour 2
        {1999, 4, 3, 23, false},   {1999, 4, 4, 1, false},   {1999, 4, 4, 2, true},
        {1999, 4, 5, 0, true},     {1987, 4, 4, 23, false},  {1987, 4, 5, 1, false},
        {1987, 4, 5, 2, true},     {1987, 4, 26, 12, true},
        {2018, 3, 31, 23, false},  {2018, 4, 1, 1, false},   {2018, 4, 1, 2, true},
        {2018, 4, 2, 0, true},
        // April up to 1986: the last Sunday
        {1986, 4, 6, 12, false},   {1986, 4, 26, 23, false}, {1986, 4, 27, 1, false},
        {1986, 4, 27, 2, true},    {1986, 4, 28, 0, true},   {1980, 4, 27, 2, true},
        {1980, 4, 26, 12, false},
        // October: before the last Sunday, and on it in hours 0 and 1
        {1999, 10, 1, 0, true},    {1999, 10, 30, 23, true}, {1999, 10, 31, 0, true},
        {1999, 10, 31, 1, true},   {1999, 10, 31, 2, false}, {1986, 10, 25, 12, true},
        {1986, 10, 26, 2, false},
        // weekdays after 2100 follow the calendar that counts 2100 as a leap
        // year: the last Sunday of October 2107 is the 29th
        {2107, 10, 28, 23, true},  {2107, 10, 29, 1, true},  {2107, 10, 29, 2, false},
        {2107, 10, 30, 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(in_daylight_time(c.year, c.month, c.day, c.hour), c.dst)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
}

// Fields outside their calendar ranges still give a count near the stamp's
// year, an hour less with the switch on exactly when the daylight rule
// holds for those fields.
TEST(time_arith, out_of_range_fields_count_within_their_year)
{
    const struct {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {1999, 0, 15, 12, 0, 0},  {1999, 13, 15, 12, 0, 0}, {1999, 14, 1, 0, 0, 0},
        {1999, 15, 31, 0, 0, 0},  {1999, 6, 0, 0, 0, 0},    {1999, 1, 0, 0, 0, 0},
        {1999, 2, 31, 0, 0, 0},   {1999, 3, 15, 31, 63, 62}, {1999, 0, 0, 0, 0, 0},
        {1980, 0, 0, 0, 0, 0},    {2107, 15, 31, 31, 63, 62},
    };
    for (const auto &c : cases) {
        packed_time t = pack(c.year, c.month, c.day, c.hour, c.minute, c.second);
        SCOPED_TRACE(testing::Message() << std::hex << t);
        int64_t lo = packed_time_seconds(pack(c.year, 1, 1), true) - 2 * 86400;
        int64_t hi = packed_time_seconds(pack(c.year, 12, 31), true) + 3 * 86400;
        int64_t s = packed_time_seconds(t, true);
        EXPECT_GE(s, lo);
        EXPECT_LE(s, hi);
        int64_t plain = packed_time_seconds(t, false);
        EXPECT_EQ(plain - s, in_daylight_time(c.year, c.month, c.day, c.hour) ? 3600 : 0);
    }
}

TEST(tz_dst_rule, reads_the_daylight_zone_from_tz)
{
    const struct {
        const char *tz;
        int rule;       // 1 on, 0 off, -1 not well-formed
    } cases[] = {
        {"EST5EDT", 1},   {"CET-1CEST", 1}, {"PST8PDT", 1},  {"est5edt", 1},
        {"MSK-3MSD", 1},  {"EST+5EDT", 1},  {"NZST-12NZDT", -1},
        {"EST5", 0},      {"CET-1", 0},     {"EST+5", 0},    {"EST5ED", 0},
        {"EST5E", 0},     {"GMT0", 0},      {"EST5E1DT", 0},
        {nullptr, -1},    {"", -1},         {"EST", -1},     {"ES5EDT", -1},
        {"EST+X", -1},    {"EST+", -1},     {"ESTX5EDT", -1}, {"5ESTEDT", -1},
        {"E1T5EDT", -1},  {"EST--5EDT", -1},
        // the edges of the letters, the digits and the signs
        {"AST4", 0},      {"ZST5", 0},      {"zst5", 0},     {"JST-9", 0},
        {"EST5adt", 1},   {"EST5E[T", 0},   {"EST5E{T", 0},  {"EST5E@T", 0},
        {"EST5E`T", 0},   {"EST5@DT", 0},   {"UTC:", -1},    {"UTC/", -1},
        {"-ST5", -1},     {"@ST5", -1},     {"[ST5", -1},    {"`ST5", -1},
        {"{ST5", -1},     {"E[T5EDT", -1},  {"ES{5EDT", -1}, {"EST*5EDT", -1},
        {"EST,5EDT", -1}, {"EST.5EDT", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tz_dst_rule(c.tz), c.rule) << (c.tz ? c.tz : "(absent)");
}

// The switch is settled at the start of each run: TZ when it tells, the
// system's default otherwise.  A run shows it by a flag stamped across the
// spring change: two seconds from the session flag with the switch on
// (removed), an hour and two seconds with it off (kept, status 1).
TEST(dst_switch, settled_from_tz_or_the_system_default)
{
    const struct {
        const char *tz;
        bool system_default;
        bool on;
    } cases[] = {
        {"EST5EDT", false, true}, {"EST5", true, false}, {nullptr, true, true},
        {nullptr, false, false},  {"ES5EDT", false, false}, {"ES5EDT", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tz ? c.tz : "(absent)");
        fake::reset();
        fake::set_tz(c.tz);
        fake::st.dst_default = c.system_default;
        fake::add("C:\\FLAGS\\BUSY.1", "AKA 2:100/1\n", pack(1999, 4, 4, 1, 59, 58));
        fake::add("C:\\OUT\\00640001.BSY", "", pack(1999, 4, 4, 3, 0, 0));
        char name[] = "UNFLAG", sess[] = "C:\\FLAGS\\BUSY.1", zone[] = "2", out[] = "C:\\OUT";
        char *argv[] = {name, sess, zone, out, nullptr};
        EXPECT_EQ(unflag_main(4, argv), c.on ? 0 : 1);
        EXPECT_EQ(fake::exists("C:\\OUT\\00640001.BSY"), !c.on);
    }
}

}
