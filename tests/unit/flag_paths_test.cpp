// Outbound paths of flags in the BinkleyTerm-style layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fake/fake_sys.h"
#include "sweep/sweep.h"

namespace {

// A path16 of nullptr means that both widths give path32. The numbers are long so that a row can
// hold one, such as 70000, that 16 bits cut.
struct path_case {
    long zone, net, node, point;   // as typed; stored in the target's int
    long defzone;
    const char *outbound;
    const char *path32;
    const char *path16;
};

const char ob[] = "C:\\T-MAIL\\OUTBOUND";

// The default zone uses the outbound path as it is, another zone adds a dot and at least three hex
// digits, and a point adds .PNT and eight digits. For 1:250/1.7 with default zone 2 that is .001,
// then 00FA0001 (250 is FA), then .PNT\00000007. Zones are compared as whole numbers: 2 is not
// 0x1002.
const path_case path_cases[] = {
    {2, 100, 200, 0, 2, ob, "C:\\T-MAIL\\OUTBOUND\\006400C8", nullptr},
    {2, 100, 200, 3, 2, ob, "C:\\T-MAIL\\OUTBOUND\\006400C8.PNT\\00000003", nullptr},
    {1, 250, 1, 0, 2, ob, "C:\\T-MAIL\\OUTBOUND.001\\00FA0001", nullptr},
    {1, 250, 1, 7, 2, ob, "C:\\T-MAIL\\OUTBOUND.001\\00FA0001.PNT\\00000007", nullptr},
    {0, 1, 1, 0, 2, "O", "O.000\\00010001", nullptr},
    {2, 1, 1, 0, 0x1002, "O", "O.002\\00010001", nullptr},
    {-1, 1, 1, 0, -1, "O", "O\\00010001", nullptr},
    {-1, 1, 1, 0, 2, "O", "O.FFFFFFFF\\00010001", "O.FFFF\\00010001"},
    {4096, 1, 1, 0, 2, "O", "O.1000\\00010001", nullptr},
    {2, 171, 43981, 0, 2, "O", "O\\00ABABCD", nullptr},
    {2, 70000, 1, 0, 2, "O", "O\\111700001", "O\\11700001"},
    {2, 1, -1, 0, 2, "O", "O\\0001FFFFFFFF", "O\\0001FFFF"},
    {2, -1, 1, 0, 2, "O", "O\\FFFFFFFF0001", "O\\FFFF0001"},
    {2, 1, 1, -1, 2, "O", "O\\00010001.PNT\\FFFFFFFF", "O\\00010001.PNT\\0000FFFF"},
    {2, 1, 1, 65535, 2, "O", "O\\00010001.PNT\\0000FFFF", nullptr},
    {2, 100, 200, 0, 2, "", "\\006400C8", nullptr},
    {1, 250, 1, 0, 2, "", ".001\\00FA0001", nullptr},
    {1, 250, 1, 7, 2, "C:/OUT/", "C:/OUT/.001\\00FA0001.PNT\\00000007", nullptr},
    // every number at its widest: 39 characters on 32 bits, 27 on 16
    {-1, -1, -1, -1, 2, "",
     ".FFFFFFFF\\FFFFFFFFFFFFFFFF.PNT\\FFFFFFFF", ".FFFF\\FFFFFFFF.PNT\\0000FFFF"},
};

TEST(make_flag_path, writes_the_four_forms)
{
    for (const path_case &c : path_cases) {
        // The casts cut the numbers to the target's width: net 70000 is 11170 in hex and becomes
        // 1170 on 16 bits.
        fido_address a = {(tint)c.zone, (tint)c.net, (tint)c.node, (tint)c.point};
        const char *want = dos_width && c.path16 ? c.path16 : c.path32;
        SCOPED_TRACE(want);
        char buf[flag_path_size];
        tint n = make_flag_path(buf, &a, (tint)c.defzone, c.outbound);
        EXPECT_STREQ(buf, want);
        EXPECT_EQ((size_t)n, std::strlen(want));
    }
}

// The returned length tells the caller whether the path fit the buffer,
// and nothing is written past the buffer either way.
TEST(make_flag_path, tells_a_path_that_does_not_fit)
{
    // Zone 2 is the default and there is no point, so a backslash and eight digits follow the
    // outbound path: 246 + 9 = 255.
    const struct {
        size_t outbound_len;
        size_t needs;
    } cases[] = {{246, 255}, {247, 256}, {300, 309}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outbound_len);
        std::string out(c.outbound_len, 'x');
        fido_address a = {2, 100, 200, 0};
        // The 16 extra bytes are a guard zone, filled with a mark that the path does not contain.
        char buf[flag_path_size + 16];
        std::memset(buf, '#', sizeof buf);
        tint n = make_flag_path(buf, &a, 2, out.c_str());
        EXPECT_EQ((size_t)n, c.needs);
        // The bounded search stays inside the buffer even if no terminator was written, and the
        // next check then fails.
        size_t len = strnlen(buf, flag_path_size);
        EXPECT_LT(len, (size_t)flag_path_size);
        // The text is compared only where it fits with its terminator. For a longer path just the
        // length, the terminator and the guard bytes are checked.
        if (c.needs < flag_path_size) {
            EXPECT_EQ(std::string(buf), out + "\\006400C8");
        }
        for (size_t i = flag_path_size; i < sizeof buf; i++)
            ASSERT_EQ(buf[i], '#') << "written past the buffer at " << i;
    }
}

}
