// The formatter: the few conversions the program prints, into any sink.
#include "platform/format.h"
#include "platform/platform.h"

void put_text(sink *s, const char *t)
{
    while (*t)
        s->put(s, *t++);
}

// Digits of v in the given base, at least width of them, zero padded.
static void put_unsigned(sink *s, uint32_t v, unsigned base, int width, bool zero)
{
    char d[12];
    int n = 0;
    do {
        d[n++] = "0123456789ABCDEF"[v % base];
        v /= base;
    } while (v);
    for (; width > n; width--)
        s->put(s, zero ? '0' : ' ');
    while (n)
        s->put(s, d[--n]);
}

void format_to(sink *s, const char *f, va_list_t ap)
{
    for (; *f; f++) {
        if (*f != '%') {
            s->put(s, *f);
            continue;
        }
        f++;
        bool zero = *f == '0';
        if (zero)
            f++;
        int width = 0;
        while (is_digit(*f))
            width = width * 10 + (*f++ - '0');
        switch (*f) {
        case 's':
            put_text(s, va_arg_t(ap, const char *));
            break;
        case 'd': {
            tint v = (tint)va_arg_t(ap, int);
            uint32_t m = (uint32_t)(int32_t)v;
            if (v < 0) {
                s->put(s, '-');
                m = 0u - m;
            }
            put_unsigned(s, m, 10, width, zero);
            break;
        }
        case 'X':
            put_unsigned(s, (tuint)(tint)va_arg_t(ap, int), 16, width, zero);
            break;
        case '%':
            s->put(s, '%');
            break;
        default:                // unknown conversions do not occur
            return;
        }
    }
}

// Into the caller's buffer, as much as fits before the NUL.
static void put_buf(sink *s, char c)
{
    if (s->len + 1 < s->cap)
        s->buf[s->len] = c;
    s->len++;
}

tint format_text(char *buf, size_t cap, const char *fmt, ...)
{
    sink s = {put_buf, buf, cap, 0};
    va_list_t ap;
    va_start_t(ap, fmt);
    format_to(&s, fmt, ap);
    va_end_t(ap);
    if (cap > 0)
        buf[s.len < cap ? s.len : cap - 1] = 0;
    return (tint)(s.len > 0x7FFF ? 0x7FFF : s.len);
}
