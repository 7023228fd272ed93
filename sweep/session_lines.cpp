// Lines of the session flag file: the first word, the rest, the address.
#include "sweep/sweep.h"

// The four blanks of a line.
static bool is_blank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Skips leading blanks and reverses what is left, in place.
static char *skip_and_reverse(char *s)
{
    while (is_blank(*s))
        s++;
    char *e = s + text_length(s);
    for (char *p = s; p < --e; p++) {
        char c = *p;
        *p = *e;
        *e = c;
    }
    return s;
}

void split_words(char *line, char **first, char **rest)
{
    while (is_blank(*line))
        line++;
    *first = line;
    while (*line && !is_blank(*line))
        line++;
    if (!*line) {
        *rest = line;
        return;
    }
    *line++ = 0;
    // Twice: the first pass drops the leading blanks and leaves the text
    // reversed, the second drops the trailing ones and restores the order.
    *rest = skip_and_reverse(skip_and_reverse(line));
}

bool is_aka(const char *w)
{
    const char *k = "AKA";
    for (;; w++, k++) {
        char c = *w;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c != *k)
            return false;
        if (!c)
            return true;
    }
}

// One number of an address: white space (a wider set than the blanks), a
// sign, digits, in 32-bit unsigned arithmetic.  Without digits the value is
// 0 and nothing counts as read.  On overflow the value is all bits set and
// reading stops right behind the digit that overflowed.  Not convert_number
// of the run driver, which wraps: addresses are read as the C run time's
// scanf reads them, the arguments as its atoi does.
static const char *read_number(const char *s, tint *field)
{
    const char *p = s;
    while (is_space(*p))
        p++;
    bool neg = false;
    if (*p == '+' || *p == '-')
        neg = *p++ == '-';
    uint32_t v = 0;
    if (!is_digit(*p)) {
        *field = 0;
        return s;
    }
    while (is_digit(*p)) {
        uint32_t d = (uint32_t)(*p++ - '0');
        if (v > (0xFFFFFFFFu - d) / 10u) {
            *field = (tint)(tuint)0xFFFFFFFFu;
            return p;
        }
        v = v * 10u + d;
    }
    if (neg)
        v = 0u - v;
    *field = (tint)(tuint)v;
    return p;
}

tint parse_address(const char *s, fido_address *a)
{
    a->net = 0;
    a->node = 0;
    a->point = 0;
    s = read_number(s, &a->zone);
    if (*s++ != ':')
        return -1;
    s = read_number(s, &a->net);
    if (*s++ != '/')
        return -1;
    s = read_number(s, &a->node);
    if (!*s)
        return 0;
    if (*s++ != '.')
        return -1;
    s = read_number(s, &a->point);
    return *s ? -1 : 0;
}
