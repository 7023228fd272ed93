// Text-mode reading of the session flag file and the open failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/open_failure.h"
#include "tests/fake/fake_sys.h"

namespace {

// Runs the text-file reader against files held in the in-memory system. The fixture resets that
// system before each test; open() adds a file and opens it, then a test takes pieces with
// read_text_line, directly or through read_all. Checks cover the pieces themselves, the end
// indication and the block reads the fake recorded in fake::st. The tests at the end use no
// fixture and check what opening returns, how many opens and closes it takes, and the file time.
// Injected errors must be set after a reset, which every test or loop pass does first.
const char path[] = "C:\\FLAGS\\BUSY.1";

struct text_reading : testing::Test {
    text_file f;
    void SetUp() override { fake::reset(); }

    // The assertion inside ends only this helper when opening fails, not the test that called it.
    void open(const std::string &content)
    {
        fake::add(path, content);
        ASSERT_EQ(open_text_file(&f, path), 0);
    }
    // Every piece up to the first false, as the buffer holds it.
    strings read_all(tint n)
    {
        // The cap of 100 keeps a reader that never reports false from hanging the test; the
        // largest expected count here is 93 pieces.
        strings pieces;
        std::vector<char> buf((size_t)n + 1);
        while (read_text_line(&f, buf.data(), n)) {
            // The piece is taken as a C string, so a NUL byte in the file would cut it short; the
            // NUL test therefore looks at its buffer directly.
            pieces.push_back(buf.data());
            if (pieces.size() > 100)
                break;
        }
        return pieces;
    }
};

TEST_F(text_reading, translates_line_ends_and_stops_at_ctrl_z)
{
    const std::string x511(511, 'x'), x300(300, 'x');
    // n counts the terminating NUL, so 258 allows 257 characters: 300 x's and a line end come as
    // 257 x's, then 43 and the line end. Literals are split behind \x1A because a following b or c
    // would be read as another hex digit.
    const struct {
        std::string content;
        tint n;
        strings pieces;
    } cases[] = {
        {"a\r\nb\r\n", 258, {"a\n", "b\n"}},
        {"a\nb\n", 258, {"a\n", "b\n"}},
        {"\n\r\n", 258, {"\n", "\n"}},
        {"ab\rcd\n", 258, {"abcd\n"}},
        {"a\r\r\n\r", 258, {"a\n"}},
        {"\r", 258, {}},
        {"", 258, {}},
        {"a\nlast", 258, {"a\n", "last"}},
        {"a\nb\x1A", 258, {"a\n", "b"}},
        {"a\n\x1A" "b\n", 258, {"a\n"}},
        {"ab\x1A" "cd\n", 258, {"ab"}},
        {"\x1A" "a\n", 258, {}},
        {"ab\r\x1A\n", 258, {"ab"}},
        {x300 + "\n", 258, {std::string(257, 'x'), std::string(43, 'x') + "\n"}},
        {std::string(257, 'x') + "\r\n", 258, {std::string(257, 'x'), "\n"}},
        {std::string(256, 'x') + "\n", 258, {std::string(256, 'x') + "\n"}},
        {"ab\n", 2, {"a", "b", "\n"}},
        // a CR LF pair split by the block boundary, and a Ctrl-Z behind it
        {x511 + "\r\ny\n", 600, {x511 + "\n", "y\n"}},
        {x511 + "\r\x1A" "y\n", 600, {x511}},
        // 513 bytes: the last one, behind the first block, ends the address
        {std::string(499, 'x') + "\nAKA 2:100/200", 258,
         {std::string(257, 'x'), std::string(242, 'x') + "\n", "AKA 2:100/200"}},
        {std::string(1000, 'z') + "\x1A" "y\n", 258,
         {std::string(257, 'z'), std::string(257, 'z'), std::string(257, 'z'),
          std::string(229, 'z')}},
    };
    for (const auto &c : cases) {
        // Cut to 40 characters, since some contents run to a thousand bytes.
        SCOPED_TRACE(testing::PrintToString(c.content.substr(0, 40)));
        // SetUp runs once for the whole table, so each case needs its own reset before the same
        // path is added again.
        fake::reset();
        open(c.content);
        EXPECT_EQ(read_all(c.n), c.pieces);
        // Holds for every case, whether the data ran out or a Ctrl-Z ended it.
        EXPECT_TRUE(text_file_at_end(&f));
        close_text_file(&f);
    }
}

// The end indication is set by the read that meets the end, not by the one
// that takes the last line end; a failed read leaves the buffer alone.
TEST_F(text_reading, end_indication_follows_the_read_that_met_the_end)
{
    char buf[258];
    open("a\n");
    EXPECT_FALSE(text_file_at_end(&f));
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_STREQ(buf, "a\n");
    EXPECT_FALSE(text_file_at_end(&f));
    std::memset(buf, '#', sizeof buf);
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_TRUE(text_file_at_end(&f));
    EXPECT_EQ(buf[0], '#');
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_TRUE(text_file_at_end(&f));

    fake::reset();
    // Without a line end the reader has to look past the t for more, so the same read both
    // delivers the piece and meets the end.
    open("last");
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_STREQ(buf, "last");
    EXPECT_TRUE(text_file_at_end(&f));

    fake::reset();
    open("");
    std::memset(buf, '#', sizeof buf);
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_TRUE(text_file_at_end(&f));
    EXPECT_EQ(buf[0], '#');
}

TEST_F(text_reading, nothing_behind_ctrl_z_is_fetched)
{
    char buf[258];
    // More than three blocks of 512 bytes, so there is still data left to fetch behind the first
    // block.
    open("ab\x1A" + std::string(2000, 'c'));
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_STREQ(buf, "ab");
    EXPECT_TRUE(text_file_at_end(&f));
    // Only the growth of this count matters: the two failing calls must not ask the system for
    // anything more.
    size_t reads = fake::st.read_sizes.size();
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_EQ(fake::st.read_sizes.size(), reads);
}

TEST_F(text_reading, delivers_nul_bytes)
{
    char buf[258];
    std::memset(buf, '#', sizeof buf);
    // The explicit lengths keep the bytes behind the embedded NUL; seven bytes are compared, six
    // from the file and the terminator.
    open(std::string("AB\0CD\n", 6));
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, 7), std::string("AB\0CD\n\0", 7));
}

TEST_F(text_reading, fetches_in_blocks_of_512)
{
    std::string content;
    while (content.size() < 1300)
        content += "AKA 2:100/10\r\n";
    // Cuts the 93rd line short, so that with the new line end the file has exactly 1300 bytes: 92
    // full lines of 14 and one of 12, hence 93 pieces.
    content.resize(1299);
    content += "\n";
    open(content);
    EXPECT_TRUE(fake::st.read_sizes.empty()) << "opening reads nothing";
    strings pieces = read_all(258);
    EXPECT_EQ(pieces.size(), 1299u / 14 + 1);
    // These are the sizes asked for, not received: 1300 bytes arrive as 512, 512 and 276, and a
    // fourth request finds the end.
    EXPECT_EQ(fake::st.read_sizes, (std::vector<int>{512, 512, 512, 512}));
}

// A read error ends reading at once, also in the middle of a piece.
TEST_F(text_reading, a_read_error_gives_false)
{
    char buf[258];
    open(std::string(520, 'x') + "\nAKA 2:100/10\n");
    // One read succeeds and the next fails. The first piece takes 257 of the 512 bytes, so the
    // second has 255 in hand when it needs the failing read.
    fake::st.read_error_after = 1;
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(257, 'x'));
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));

    fake::reset();
    open("AKA 2:100/10\n");
    fake::st.read_error_after = 0;
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
}

// A piece that a read error cuts short is not delivered, not even when it
// has filled all but the last place of the buffer, and no read follows the
// failed one.
TEST_F(text_reading, a_read_error_drops_the_piece_it_cut_short)
{
    char buf[258];
    std::string piece = "AKA 2:100/200";
    // Padding to 256 makes the first line and this piece fill the 512-byte block exactly, so the
    // failing read comes right after the piece's last blank.
    piece.resize(256, ' ');
    open(std::string(255, 'X') + "\n" + piece + "AKA 2:100/201\n");
    fake::st.read_error_after = 1;
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(255, 'X') + "\n");
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf));
    // An error is not the end of the file, so the two stay distinguishable to the caller.
    EXPECT_FALSE(text_file_at_end(&f));
    EXPECT_EQ(fake::st.read_sizes, (std::vector<int>{512, 512}));
}

TEST(open_text_file, maps_the_system_error_codes)
{
    // The code 2 + 65536 has 2 in its low 16 bits; it must not pass for 2 by being cut to that
    // width.
    const struct {
        int code;
        int dos, long_codes;    // result without and with codes 110 and 123
    } cases[] = {
        {2, no_such_file, no_such_file},   {3, no_such_file, no_such_file},
        {18, no_such_file, no_such_file},  {53, no_such_file, no_such_file},
        {63, no_such_file, no_such_file},  {64, no_such_file, no_such_file},
        {67, no_such_file, no_such_file},  {110, cannot_open, no_such_file},
        {123, cannot_open, no_such_file},  {5, cannot_open, cannot_open},
        {32, cannot_open, cannot_open},    {4, cannot_open, cannot_open},
        {1, cannot_open, cannot_open},     {0xFFFF, cannot_open, cannot_open},
        {-1, cannot_open, cannot_open},    {2 + 65536, cannot_open, cannot_open},
    };
    for (const auto &c : cases) {
        for (bool long_codes : {false, true}) {
            fake::reset();
            // The file exists, so any failure comes from the injected code alone.
            fake::add(path, "AKA 2:100/10\n");
            fake::st.open_error = c.code;
            fake::st.long_open_codes = long_codes;
            text_file f;
            EXPECT_EQ(open_text_file(&f, path), long_codes ? c.long_codes : c.dos)
                << "code " << c.code << " long " << long_codes;
        }
        // Windows keeps the codes of OS/2.
        EXPECT_EQ(windows_open_failure(c.code), c.long_codes) << "code " << c.code;
    }
}

TEST(open_text_file, opens_for_reading_without_reading)
{
    fake::reset();
    fake::add(path, "AKA 2:100/10\n", pack(2000, 1, 1, 12, 0, 0));
    text_file f;
    ASSERT_EQ(open_text_file(&f, path), 0);
    EXPECT_EQ(fake::st.opens, strings{path});
    EXPECT_TRUE(fake::st.read_sizes.empty());
    EXPECT_FALSE(text_file_at_end(&f));
    packed_time t = 0;
    // The stamp is asked of the open file, and must be the one the file was added with.
    EXPECT_EQ(open_file_time(&f, &t), 0);
    EXPECT_EQ(t, pack(2000, 1, 1, 12, 0, 0));
    EXPECT_EQ(close_text_file(&f), 0);
    EXPECT_EQ(fake::st.closes, 1);
}

}
