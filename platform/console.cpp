// Formatted printing and standard output: LF goes out as CR LF; no buffer
// for a character device, 512 bytes otherwise, written out at exit.
#include "platform/console.h"
#include "platform/sys.h"

enum { out_size = 512 };
static char out_buf[out_size];
static tint out_len;
static bool out_device;

void console_open()
{
    out_device = sys_stdout_is_device();
    out_len = 0;
}

void console_flush()
{
    if (out_len > 0)
        sys_write(stdout_stream, out_buf, out_len);
    out_len = 0;
}

static void out_byte(char c)
{
    if (out_len == out_size)
        console_flush();
    out_buf[out_len++] = c;
}

// Where formatted text goes: a caller's buffer, or standard output.
struct sink {
    bool out;           // standard output, not buf
    char *buf;
    size_t cap;
    size_t len;
};

static void put(sink *s, char c)
{
    if (s->out) {
        if (c == '\n')
            out_byte('\r');
        out_byte(c);
    } else if (s->len + 1 < s->cap) {
        s->buf[s->len] = c;
    }
    s->len++;
}

static void put_text(sink *s, const char *t)
{
    while (*t)
        put(s, *t++);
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
        put(s, zero ? '0' : ' ');
    while (n)
        put(s, d[--n]);
}

static void format_to(sink *s, const char *f, va_list_t ap)
{
    for (; *f; f++) {
        if (*f != '%') {
            put(s, *f);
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
                put(s, '-');
                m = 0u - m;
            }
            put_unsigned(s, m, 10, width, zero);
            break;
        }
        case 'X':
            put_unsigned(s, (tuint)(tint)va_arg_t(ap, int), 16, width, zero);
            break;
        case '%':
            put(s, '%');
            break;
        default:                // unknown conversions do not occur
            return;
        }
    }
}

void print(const char *fmt, ...)
{
    sink s = {true, nullptr, 0, 0};
    va_list_t ap;
    va_start_t(ap, fmt);
    format_to(&s, fmt, ap);
    va_end_t(ap);
    if (out_device)
        console_flush();
}

void print_text(const char *t)
{
    sink s = {true, nullptr, 0, 0};
    put_text(&s, t);
    if (out_device)
        console_flush();
}

tint format_text(char *buf, size_t cap, const char *fmt, ...)
{
    sink s = {false, buf, cap, 0};
    va_list_t ap;
    va_start_t(ap, fmt);
    format_to(&s, fmt, ap);
    va_end_t(ap);
    if (cap > 0)
        buf[s.len < cap ? s.len : cap - 1] = 0;
    return (tint)(s.len > 0x7FFF ? 0x7FFF : s.len);
}
