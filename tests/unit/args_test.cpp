// Cutting a command line into arguments, by the DOS and the joined rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fake/fake_sys.h"
#include "platform/args.h"

namespace {

// Cuts text with rules r into a vector of room entries; out has exactly the
// len + 1 bytes it is promised, followed by a guard.
tint cut(const char *text, tint len, const arg_rules *r, tint room, strings *args)
{
    const size_t guard = 16;
    std::vector<char> out((size_t)len + 1 + guard, '#');
    std::vector<char *> vec((size_t)room + 1, nullptr);
    tint n = cut_arguments(text, len, r, out.data(), vec.data(), room);
    for (size_t i = (size_t)len + 1; i < out.size(); i++)
        EXPECT_EQ(out[i], '#') << "argument text written past len + 1 bytes";
    args->clear();
    for (tint i = 0; i < n; i++)
        args->push_back(vec[(size_t)i]);
    return n;
}

struct cut_case {
    const char *text;
    strings dos, joined;
};

const cut_case cut_cases[] = {
    {"a b c", {"a", "b", "c"}, {"a", "b", "c"}},
    {"  a   b\t\t c  ", {"a", "b", "c"}, {"a", "b", "c"}},
    {"\ta\tb\t", {"a", "b"}, {"a", "b"}},
    {"", {}, {}},
    {"   \t ", {}, {}},
    {"\"C:\\T MAIL\\FLAGS\\busy.1\" 2 C:\\OUT",
     {"C:\\T MAIL\\FLAGS\\busy.1", "2", "C:\\OUT"}, {"C:\\T MAIL\\FLAGS\\busy.1", "2", "C:\\OUT"}},
    {"\"a\tb\"", {"a\tb"}, {"a\tb"}},
    // text glued to quotes: separate on DOS, one argument when joined
    {"ab\"c d\"ef", {"ab", "c d", "ef"}, {"abc def"}},
    {"\"a b\"c", {"a b", "c"}, {"a bc"}},
    {"x\"y\"", {"x", "y"}, {"xy"}},
    {"\"a\"b\"c\"", {"a", "b", "c"}, {"abc"}},
    // empty quotes: dropped on DOS, an empty argument when joined
    {"a \"\" b", {"a", "b"}, {"a", "", "b"}},
    {"\"\"", {}, {""}},
    {"\"\" \"\"", {}, {"", ""}},
    {"a \"\"", {"a"}, {"a", ""}},
    {"a\"\"b", {"a", "b"}, {"ab"}},
    {"a\"\"", {"a"}, {"a"}},
    // backslash and quote: one literal quote, no change of section
    {"\"C:\\OUT\\\" 2 3", {"C:\\OUT\" 2 3"}, {"C:\\OUT\" 2 3"}},
    {"a\\\"b c", {"a\"b", "c"}, {"a\"b", "c"}},
    {"\\\"a b\\\"", {"\"a", "b\""}, {"\"a", "b\""}},
    {"a\\\\\"b c\"", {"a\\\"b", "c"}, {"a\\\"b", "c"}},
    {"C:\\OUT\\ 2 \\", {"C:\\OUT\\", "2", "\\"}, {"C:\\OUT\\", "2", "\\"}},
    {"\\\"\"S\" 2 OUT", {"\"", "S", "2", "OUT"}, {"\"S", "2", "OUT"}},
    // an unclosed quote runs to the end
    {"a \"b c", {"a", "b c"}, {"a", "b c"}},
    {"\"", {}, {""}},
    {"*.BSY ?:\\x*? \"*\"", {"*.BSY", "?:\\x*?", "*"}, {"*.BSY", "?:\\x*?", "*"}},
};

TEST(cut_arguments, cuts_by_each_rule_set)
{
    for (const cut_case &c : cut_cases) {
        SCOPED_TRACE(c.text);
        tint len = (tint)std::strlen(c.text);
        strings args;
        tint n = cut(c.text, len, &dos_arg_rules, arg_room(len), &args);
        EXPECT_EQ(n, (tint)c.dos.size());
        EXPECT_EQ(args, c.dos) << "DOS rules";
        n = cut(c.text, len, &joined_arg_rules, arg_room(len), &args);
        EXPECT_EQ(n, (tint)c.joined.size());
        EXPECT_EQ(args, c.joined) << "joined rules";
    }
}

// arg_room is enough for the texts that make the most arguments.
TEST(cut_arguments, arg_room_holds_the_densest_texts)
{
    const char *texts[] = {"a", "a b", "a b c d e f g", "a\"b\"c\"d\"e", "\"\" \"\" \"\"",
                           "\"\"", "\"", " a b "};
    for (const char *t : texts) {
        tint len = (tint)std::strlen(t);
        strings args;
        for (const arg_rules *r : {&dos_arg_rules, &joined_arg_rules})
            EXPECT_GE(cut(t, len, r, arg_room(len), &args), 0) << t;
    }
}

TEST(cut_arguments, refuses_a_vector_that_is_too_small)
{
    strings args;
    for (const arg_rules *r : {&dos_arg_rules, &joined_arg_rules}) {
        EXPECT_EQ(cut("a b c", 5, r, 2, &args), -1);
        EXPECT_EQ(cut("a b c", 5, r, 3, &args), 3);
        EXPECT_EQ(cut("", 0, r, 0, &args), 0);
        EXPECT_EQ(cut("x", 1, r, 0, &args), -1);
    }
    EXPECT_EQ(cut("a \"\"", 4, &joined_arg_rules, 1, &args), -1);
    EXPECT_EQ(cut("a \"\"", 4, &dos_arg_rules, 1, &args), 1);
}

TEST(cut_arguments, reads_only_len_characters)
{
    strings args;
    EXPECT_EQ(cut("a b c", 3, &dos_arg_rules, 4, &args), 2);
    EXPECT_EQ(args, (strings{"a", "b"}));
    EXPECT_EQ(cut("\"a b\" c", 3, &joined_arg_rules, 4, &args), 1);
    EXPECT_EQ(args, (strings{"a "}));
}

}
