// Bytes as a session flag file, read through the text reader the way the
// run driver reads it, each piece cut into words and its rest parsed.
//
// Input: a header byte, (header & 7) block-size bytes for sys_read, then
// the file.  Header bit 3: the file ends in a read error, not its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/address_model.h"
#include "tests/fuzz/check.h"
#include "tests/fake/fake_sys.h"
#include "sweep/sweep.h"

enum { line_size = 258, piece_max = line_size - 1 };
static const unsigned char canary = 0xA5;

static bool is_blank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

static char upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

static bool inside(const char *buf, const char *p)
{
    return p >= buf && p < buf + line_size;
}

// Length of the NUL-terminated text at p within the line buffer, or -1.
static long length_in_line(const char *buf, const char *p)
{
    const void *z = memchr(p, 0, (size_t)(buf + line_size - p));
    return z ? (const char *)z - p : -1;
}

// The text as text mode delivers it: no CR, nothing from the first Ctrl-Z.
static size_t translate(const unsigned char *p, size_t n, char *t, bool *ctrl_z)
{
    size_t k = 0;
    *ctrl_z = false;
    for (size_t i = 0; i < n; i++) {
        if (p[i] == 26) {
            *ctrl_z = true;
            break;
        }
        if (p[i] != '\r')
            t[k++] = (char)p[i];
    }
    return k;
}

// Length of the piece that starts at t[off]: up to and with a LF, at most
// piece_max, or what is left.
static size_t piece_length(const char *t, size_t n, size_t off)
{
    size_t k = 0;
    while (off + k < n && k < piece_max)
        if (t[off + k++] == '\n')
            break;
    return k;
}

// One piece as the run driver handles it: first word, rest, keyword, address.
static void check_words(char *line)
{
    size_t n = strlen(line);
    char text[line_size];
    memcpy(text, line, n + 1);
    size_t a = 0, b, r0, r1 = n;
    while (a < n && is_blank(text[a]))
        a++;
    for (b = a; b < n && !is_blank(text[b]); b++)
        ;
    r0 = b < n ? b + 1 : n;
    while (r0 < r1 && is_blank(text[r0]))
        r0++;
    while (r1 > r0 && is_blank(text[r1 - 1]))
        r1--;

    char *first, *rest;
    split_words(line, &first, &rest);
    check(inside(line, first) && inside(line, rest));
    long fn = length_in_line(line, first), rn = length_in_line(line, rest);
    check(fn == (long)(b - a) && memcmp(first, text + a, b - a) == 0);
    check(rn == (long)(r1 - r0) && memcmp(rest, text + r0, r1 - r0) == 0);
    check(rn == 0 || first + fn < rest);
    for (long i = 0; i < fn; i++)
        check(!is_blank(first[i]));
    check(rn == 0 || (!is_blank(rest[0]) && !is_blank(rest[rn - 1])));

    bool aka = b - a == 3 && upper(text[a]) == 'A' && upper(text[a + 1]) == 'K' &&
               upper(text[a + 2]) == 'A';
    check(is_aka(first) == aka);
    fido_address addr;
    checked_parse(rest, &addr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    size_t nsizes = data[0] & 7;
    bool fail = (data[0] & 8) != 0;
    if (nsizes > size - 1)
        nsizes = size - 1;
    const uint8_t *file = data + 1 + nsizes;
    size_t file_size = size - 1 - nsizes;

    char *want = (char *)malloc(file_size + 1);
    bool ctrl_z;
    size_t want_size = translate(file, file_size, want, &ctrl_z);
    bool ends_in_error = fail && !ctrl_z;

    fake::reset();
    fake::add("BUSY.1", std::string((const char *)file, file_size));
    fake::st.read_blocks.assign(data + 1, data + 1 + nsizes);
    fake::st.read_error_at_end = fail;
    text_file f;
    check(open_text_file(&f, "BUSY.1") == 0);
    check(!text_file_at_end(&f));

    char *line = (char *)malloc(line_size);
    size_t off = 0;
    while (!text_file_at_end(&f)) {
        memset(line, canary, line_size);
        size_t k = piece_length(want, want_size, off);
        bool last = off + k == want_size;
        bool lf = k > 0 && want[off + k - 1] == '\n';
        // A last piece without its line end is lost to a read error.
        bool delivered = k > 0 && !(ends_in_error && last && !lf && k < piece_max);
        if (!read_text_line(&f, line, line_size)) {
            check(!delivered);
            // At the end the buffer is left alone; a read error may
            // leave the characters stored before it.
            for (size_t i = 0; i < line_size && !ends_in_error; i++)
                check((unsigned char)line[i] == canary);
            break;
        }
        check(delivered);
        check(memcmp(line, want + off, k) == 0);
        check(line[k] == 0);
        for (size_t i = k + 1; i < line_size; i++)
            check((unsigned char)line[i] == canary);
        for (size_t i = 0; i < k; i++)
            check(line[i] != '\r' && line[i] != 26);
        // The end is met only by a piece that ran into it.
        check(text_file_at_end(&f) == (!lf && k < piece_max));
        off += k;
        check_words(line);
    }
    size_t lost = ends_in_error ? want_size - off : 0;
    check(off + lost == want_size);
    check(lost == 0 || (lost < piece_max && want[want_size - 1] != '\n'));
    check(text_file_at_end(&f) == !ends_in_error);
    check(close_text_file(&f) == 0 && fake::st.opens.size() == 1 && fake::st.closes == 1);
    for (int n : fake::st.read_sizes)
        check(n > 0 && n <= text_block);
    free(line);
    free(want);
    return 0;
}
