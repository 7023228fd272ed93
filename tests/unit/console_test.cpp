// Formatted printing to standard output: conversions at the target's
// width, CR LF line ends, and the 512-byte buffer of a non-device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/fake/fake_sys.h"
#include "platform/console.h"

namespace {

// Tests start with standard output as a device, which gets its text at once. Those about the block
// buffer call fake::reset(false) themselves.
struct console : testing::Test {
    void SetUp() override { fake::reset(true); }
};

TEST_F(console, converts_at_the_width_of_the_target_int)
{
    // Hex takes the bits of the target's int as unsigned and pads with zeros, not with the sign:
    // -2 under %08X is 0000FFFE on 16 bits.
    print("%s %d %X %04X %08X", "ab", (tint)-5, (tint)-1, (tint)255, (tint)-2);
    EXPECT_EQ(fake::output(), by_width<std::string>("ab -5 FFFF 00FF 0000FFFE",
                                                     "ab -5 FFFFFFFF 00FF FFFFFFFE"));

    // The cast to tint drops the high half on 16 bits, so each value has two expected texts. 40000
    // becomes 40000 - 65536 = -25536, and 0xABCDEF keeps only CDEF, which is -12817 as a signed
    // number.
    const struct {
        tint v;
        const char *d16, *d32, *x16, *x32;
    } cases[] = {
        {0, "0", "0", "0", "0"},
        {1, "1", "1", "1", "1"},
        {(tint)32767, "32767", "32767", "7FFF", "7FFF"},
        {(tint)32768, "-32768", "32768", "8000", "8000"},
        {(tint)40000, "-25536", "40000", "9C40", "9C40"},
        {(tint)65536, "0", "65536", "0", "10000"},
        {(tint)2147483647L, "-1", "2147483647", "FFFF", "7FFFFFFF"},
        {(tint)(-2147483647L - 1), "0", "-2147483648", "0", "80000000"},
        {(tint)-1, "-1", "-1", "FFFF", "FFFFFFFF"},
        {(tint)0xABCDEF, "-12817", "11259375", "CDEF", "ABCDEF"},
    };
    for (const auto &c : cases) {
        fake::reset(true);
        print("%d|%X", c.v, c.v);
        EXPECT_EQ(fake::output(), std::string(by_width(c.d16, c.d32)) + "|" + by_width(c.x16, c.x32));
    }
}

TEST_F(console, pads_hex_and_never_cuts_it)
{
    // The width is a minimum: 4096 under %03X stays 1000. The last two conversions touch, so AB
    // and 00CD must join without a gap.
    print("%03X %03X %04X %08X %X%04X", (tint)1, (tint)4096, (tint)0x1234, (tint)3, (tint)0xAB,
          (tint)0xCD);
    EXPECT_EQ(fake::output(), "001 1000 1234 00000003 AB00CD");
}

TEST_F(console, writes_each_line_feed_as_cr_lf)
{
    // The CR is added to line feeds from the argument as well as from the format. A CR already
    // there is not looked at, so "a\r\n" comes out with two.
    const struct {
        const char *fmt, *arg, *want;
    } cases[] = {
        {"a\nb\n\n", "", "a\r\nb\r\n\r\n"},
        {"x%sy\n", "1\n2", "x1\r\n2y\r\n"},
        {"a\r\n", "", "a\r\r\n"},
        {"100%%\n", "", "100%\r\n"},
        {"%s", "", ""},
    };
    for (const auto &c : cases) {
        fake::reset(true);
        print(c.fmt, c.arg);
        EXPECT_EQ(fake::output(), c.want) << c.fmt;
    }
}

TEST_F(console, print_text_leaves_percent_signs)
{
    // The text holds a real %d and %s with no arguments behind them, so treating it as a format
    // would read values that were not passed.
    print_text("busy.%taskno% %d %s 100%\n");
    EXPECT_EQ(fake::output(), "busy.%taskno% %d %s 100%\r\n");
}

TEST_F(console, a_device_gets_one_write_per_print)
{
    // Literal text, argument and line end must be gathered before the write, or the count would be
    // above 1.
    print("a%sb\n", "x");
    EXPECT_EQ(fake::st.out_writes, 1);
    EXPECT_EQ(fake::st.out, "axb\r\n");
    print_text("c\n");
    EXPECT_EQ(fake::st.out_writes, 2);
    EXPECT_EQ(fake::st.out, "axb\r\nc\r\n");
    // Nothing is pending after a print to a device, so the flush adds no write.
    console_flush();
    EXPECT_EQ(fake::st.out_writes, 2);
}

TEST_F(console, other_output_is_written_in_512_byte_blocks)
{
    fake::reset(false);
    const std::string a(300, 'a'), b(299, 'b');
    print("%s", a.c_str());
    // 300 bytes fit in the buffer, so nothing has been written yet.
    EXPECT_EQ(fake::st.out_writes, 0);
    print_text(b.c_str());
    // 300 + 299 + CR LF = 601 bytes, so one block of 512 goes out and 89 bytes wait for the flush.
    print("\n");     // the 601st byte
    EXPECT_EQ(fake::st.out_writes, 1);
    EXPECT_EQ(fake::st.out, (a + b).substr(0, 512));
    console_flush();
    EXPECT_EQ(fake::st.out_writes, 2);
    EXPECT_EQ(fake::st.out, a + b + "\r\n");
    console_flush();
    EXPECT_EQ(fake::st.out_writes, 2) << "an empty buffer is not written";
}

// Output of 512 * k + 1 bytes: k full blocks, then the last byte at exit.
TEST_F(console, delivers_every_byte_of_output_one_past_the_blocks)
{
    for (size_t total : {511u, 512u, 513u, 1024u, 1025u, 1537u}) {
        SCOPED_TRACE(total);
        fake::reset(false);
        std::string want;
        // Three-byte pieces are added while they fit, then single z's fill up: 511 is 170 pieces
        // and one z. With 513 the last CR is byte 512 and its LF byte 513, so a pair is split
        // between two blocks.
        for (size_t i = 0; want.size() + 3 <= total; i++) {
            std::string piece(1, (char)('a' + i % 26));
            print("%s\n", piece.c_str());
            want += piece + "\r\n";
        }
        while (want.size() < total) {
            print_text("z");
            want += "z";
        }
        ASSERT_EQ(want.size(), total);
        // A buffer that is just full is written only when another byte comes: 0 writes after 512
        // bytes, 1 after 513.
        EXPECT_EQ(fake::st.out_writes, (int)((total - 1) / 512)) << "a full buffer waits";
        EXPECT_EQ(fake::output(), want);
        // fake::output() has delivered the rest, so the count is now rounded up: 1 for 512 bytes,
        // 2 for 513.
        EXPECT_EQ(fake::st.out_writes, (int)((total + 511) / 512));
    }
}

TEST(format_text, tells_the_length_it_needs)
{
    // The full text has 15 characters, so 16 bytes just hold it with its terminator, 15 lose the
    // last digit and 1 leaves only the terminator. The result stays 15 in each case, which is how
    // a caller notices the cut.
    const struct {
        size_t cap;
        const char *want;
    } cases[] = {{64, "C:\\OUT\\006400C8"}, {16, "C:\\OUT\\006400C8"}, {15, "C:\\OUT\\006400C"},
                 {1, ""}};
    for (const auto &c : cases) {
        char buf[64];
        std::fill(buf, buf + sizeof buf, '#');
        tint n = format_text(buf, c.cap, "%s\\%04X%04X", "C:\\OUT", (tint)100, (tint)200);
        EXPECT_EQ(n, 15);
        EXPECT_STREQ(buf, c.want) << "cap " << c.cap;
        // With cap 64 there is no byte behind the limit inside the array to look at.
        if (c.cap < sizeof buf) {
            EXPECT_EQ(buf[c.cap], '#') << "cap " << c.cap;
        }
    }
    char buf[8];
    EXPECT_EQ(format_text(buf, sizeof buf, "%d\n", (tint)-12), 4);
    EXPECT_STREQ(buf, "-12\n") << "a buffer gets no CR";
}

}
