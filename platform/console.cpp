// Standard output: LF goes out as CR LF; no buffer for a character device,
// 512 bytes otherwise, written out at exit.
#include "platform/console.h"
#include "platform/format.h"
#include "platform/platform.h"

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

static void put_out(sink *, char c)
{
    if (c == '\n')
        out_byte('\r');
    out_byte(c);
}

void print(const char *fmt, ...)
{
    sink s = {put_out, nullptr, 0, 0};
    va_list_t ap;
    va_start_t(ap, fmt);
    format_to(&s, fmt, ap);
    va_end_t(ap);
    if (out_device)
        console_flush();
}

void print_text(const char *t)
{
    sink s = {put_out, nullptr, 0, 0};
    put_text(&s, t);
    if (out_device)
        console_flush();
}
