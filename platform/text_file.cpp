// Text-mode reading of the session flag file, the same on every system:
// carriage returns dropped, the first Ctrl-Z ends the file, blocks of 512.
#include "platform/platform.h"

int open_text_file(text_file *f, const char *path)
{
    uintptr_t h;
    int e = sys_open_read(path, &h);
    if (e != 0)
        return sys_open_failure(e);
    f->handle = h;
    f->pos = f->len = 0;
    f->at_end = f->error = false;
    return 0;
}

// Next byte of the translated text: 0..255, -1 at the end, -2 on error.
static int next_char(text_file *f)
{
    for (;;) {
        if (f->error)
            return -2;
        if (f->at_end)
            return -1;
        if (f->pos == f->len) {
            tint got = 0;
            if (sys_read(f->handle, f->block, text_block, &got) != 0) {
                f->error = true;
                return -2;
            }
            if (got <= 0) {
                f->at_end = true;
                return -1;
            }
            f->pos = 0;
            f->len = got;
        }
        unsigned char c = (unsigned char)f->block[f->pos++];
        if (c == '\r')
            continue;
        if (c == 26) {          // Ctrl-Z: nothing behind it is ever read
            f->at_end = true;
            return -1;
        }
        return c;
    }
}

bool read_text_line(text_file *f, char *buf, tint n)
{
    tint i = 0;
    while (i < n - 1) {
        int c = next_char(f);
        if (c == -2)
            return false;
        if (c == -1)
            break;
        buf[i++] = (char)c;
        if (c == '\n')
            break;
    }
    if (i == 0)
        return false;
    buf[i] = 0;
    return true;
}

bool text_file_at_end(const text_file *f)
{
    return f->at_end;
}

int close_text_file(text_file *f)
{
    return sys_close(f->handle);
}

int open_file_time(text_file *f, packed_time *t)
{
    return sys_file_time(f->handle, t);
}
