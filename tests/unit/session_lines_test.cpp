// Lines of the session flag file: first word, rest, keyword, address.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fake/fake_sys.h"
#include "sweep/sweep.h"

namespace {

// The last field is what is_aka() must say about the first word that split_words() finds.
struct line_case {
    const char *line;
    const char *first;
    const char *rest;
    bool aka;
};

// Only the keyword is separated: the rest keeps its inner blanks, so a second address stays in it
// for parse_address() to refuse. A colon does not end a word, which makes "AKA:2:100/10" one word
// and no address line.
const line_case line_cases[] = {
    {"AKA 2:100/10\n", "AKA", "2:100/10", true},
    {"   aka   2:100/10.1   \n", "aka", "2:100/10.1", true},
    {"Aka 3:200/20\n", "Aka", "3:200/20", true},
    {"AKA\n", "AKA", "", true},
    {"AKA", "AKA", "", true},                   // last line, no line end
    {"AKA     \n", "AKA", "", true},
    {"\n", "", "", false},
    {"      \n", "", "", false},
    {"", "", "", false},
    {"Remark 2:100/99\n", "Remark", "2:100/99", false},
    {"AKAS 2:100/10\n", "AKAS", "2:100/10", false},
    {"AKA:2:100/10\n", "AKA:2:100/10", "", false},
    {"AKA 2:100/10 2:100/11\n", "AKA", "2:100/10 2:100/11", true},
    {"AKA   2:100/10   x   \n", "AKA", "2:100/10   x", true},
    // tabs and carriage returns are blanks like the space
    {"\tAKA\t2:100/10\t\n", "AKA", "2:100/10", true},
    {"AKA\r2:100/10\r\n", "AKA", "2:100/10", true},
    {"\r\t \r\n", "", "", false},
    {"AKA\t\t2:100/10\t\t2:100/11\r\n", "AKA", "2:100/10\t\t2:100/11", true},
    // vertical tab and form feed are not blanks
    {"AKA\v2:100/10\n", "AKA\v2:100/10", "", false},
    {"AKA\f2:100/10\n", "AKA\f2:100/10", "", false},
    {"AKA \f2:100/10\n", "AKA", "\f2:100/10", true},
    {"AKA 2:100/10\v\n", "AKA", "2:100/10\v", true},
    {"\vAKA 2:100/10\n", "\vAKA", "2:100/10", false},
};

TEST(split_words, cuts_lines_into_first_word_and_trimmed_rest)
{
    for (const line_case &c : line_cases) {
        // Room for a piece of 257 characters and its terminator. The line is copied because
        // split_words() takes a writable buffer and a literal must not be changed.
        char buf[258];
        std::strcpy(buf, c.line);
        // Starting from null shows whether both pointers were set, also for an empty line.
        char *first = nullptr, *rest = nullptr;
        split_words(buf, &first, &rest);
        SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(rest, nullptr);
        EXPECT_GE(first, buf);
        EXPECT_LT(first, buf + sizeof buf);
        // An empty rest must still point into the buffer, since callers use it as a string.
        EXPECT_GE(rest, buf);
        EXPECT_LT(rest, buf + sizeof buf);
        EXPECT_STREQ(first, c.first);
        EXPECT_STREQ(rest, c.rest);
        EXPECT_EQ(is_aka(first), c.aka);
    }
}

TEST(is_aka, folds_only_ascii_letters_and_needs_the_whole_word)
{
    // The bytes C1, CB and E1 are A, K and a with the top bit set, so a comparison that dropped
    // that bit would wrongly accept them.
    const struct {
        const char *word;
        bool aka;
    } cases[] = {
        {"AKA", true},   {"aka", true},      {"aKa", true},     {"AKa", true},
        {"AK", false},   {"AKAA", false},    {"", false},       {"A", false},
        {"AKB", false},  {"\xC1KA", false},  {"\xE1KA", false}, {"A\xCB\xC1", false},
        {"AKA\x80", false}, {"AKA\x01", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_aka(c.word), c.aka) << testing::PrintToString(std::string(c.word));
}

// Only net has a second value for 16 bits, because it is the only field given numbers too large
// for them.
struct address_case {
    const char *text;
    int result;
    long zone, net, node, point;
    long dos_net;       // net as the 16-bit field holds it
};

// A failed parse returns -1 but keeps the fields read before the fault. A number may be missing
// altogether, as in "2:/10", but blanks or a sign without digits fail. Nothing may follow the last
// number, not even a blank, so the rest of a line has to be trimmed first. Beyond 4294967295 the
// value sticks at -1 instead of wrapping, and an eleventh digit is left over where the slash
// should be, so the parse fails.
const address_case address_cases[] = {
    {"2:100/10", 0, 2, 100, 10, 0, 100},
    {"2:100/10.1", 0, 2, 100, 10, 1, 100},
    {"2:100/10.", 0, 2, 100, 10, 0, 100},
    {"2:100/", 0, 2, 100, 0, 0, 100},
    {"2:/10", 0, 2, 0, 10, 0, 0},
    {":/", 0, 0, 0, 0, 0, 0},
    {"2: 100/ 10. 1", 0, 2, 100, 10, 1, 100},
    {"2:\t100/\f10.\v1", 0, 2, 100, 10, 1, 100},
    {"+2:-100/+10.-0", 0, 2, -100, 10, 0, -100},
    {"2:40000/1", 0, 2, 40000, 1, 0, -25536},
    {"2:65536/1", 0, 2, 65536, 1, 0, 0},
    {"2:65537/1", 0, 2, 65537, 1, 0, 1},
    {"2:70000/1", 0, 2, 70000, 1, 0, 4464},
    {"2:4294967295/1", 0, 2, -1, 1, 0, -1},
    {"2:9999999999/1", 0, 2, -1, 1, 0, -1},
    {"2:4294967296/1", 0, 2, -1, 1, 0, -1},
    {"2:-4294967295/1", 0, 2, 1, 1, 0, 1},
    {"2:-4294967296/1", 0, 2, -1, 1, 0, -1},
    {"2:99999999999/1", -1, 2, -1, 0, 0, -1},
    {"2:100/-1.-1", 0, 2, 100, -1, -1, 100},
    {"", -1, 0, 0, 0, 0, 0},
    {"2", -1, 2, 0, 0, 0, 0},
    {"2:100", -1, 2, 100, 0, 0, 100},
    {"2 :100/10", -1, 2, 0, 0, 0, 0},
    {"2:100 /10", -1, 2, 100, 0, 0, 100},
    {"2: /10", -1, 2, 0, 0, 0, 0},
    {"2:-/10", -1, 2, 0, 0, 0, 0},
    {"2:100/10.1.2", -1, 2, 100, 10, 1, 100},
    {"2:100/10/", -1, 2, 100, 10, 0, 100},
    {"2:100/10 ", -1, 2, 100, 10, 0, 100},
    {"2:100/10. ", -1, 2, 100, 10, 0, 100},
    {"2:100/10.1 ", -1, 2, 100, 10, 1, 100},
    {"0x10:1/1", -1, 0, 0, 0, 0, 0},
    {"-:1/1", -1, 0, 0, 0, 0, 0},
    {"2:100/10@fidonet", -1, 2, 100, 10, 0, 100},
    {"2:100/10.1@fidonet", -1, 2, 100, 10, 1, 100},
    // only the six blanks 9 to 13 and the space stand before a number
    {"\x0E" "2:100/10", -1, 0, 0, 0, 0, 0},
    {"\b2:100/10", -1, 0, 0, 0, 0, 0},
    {"2:\x0E" "100/10", -1, 2, 0, 0, 0, 0},
    {"2:100/\x1F" "10", -1, 2, 100, 0, 0, 100},
    {"2:100/10.\x0E" "1", -1, 2, 100, 10, 0, 100},
    {"2:\r100/\n10", 0, 2, 100, 10, 0, 100},
};

TEST(parse_address, fills_every_field_it_reaches)
{
    for (const address_case &c : address_cases) {
        SCOPED_TRACE(c.text);
        // zone is not cleared beforehand: the first number always lands in it
        fido_address a = {77, 77, 77, 77};
        EXPECT_EQ(parse_address(c.text, &a), c.result);
        EXPECT_EQ(a.zone, c.zone);
        // The number is read at full width and then cut: 70000 - 65536 = 4464 on 16 bits.
        EXPECT_EQ(a.net, by_width(c.dos_net, c.net));
        EXPECT_EQ(a.node, c.node);
        EXPECT_EQ(a.point, c.point);
    }
}

}
