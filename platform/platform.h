// The services that the sweeper calls: the text reader, console output and
// the formatter, built once for every system on system.h, and beside them
// what each system supplies directly (system.h).  The sweeper sees only
// this interface.
#ifndef UNFLAG_PLATFORM_H
#define UNFLAG_PLATFORM_H

#include "platform/system.h"
#include "platform/text.h"
#include "platform/types.h"

// ---- the text reader ------------------------------------------------------

enum { text_block = 512 };

struct text_file {
    uintptr_t handle;
    tint pos, len;           // unread bytes are block[pos..len)
    bool at_end, error;
    char block[text_block];
};

// 0, or no_such_file / cannot_open.
int open_text_file(text_file *f, const char *path);
// Next piece of a line (at most n - 1 chars, stopping after '\n'), NUL
// terminated; false when nothing was read (end of file, read error).
bool read_text_line(text_file *f, char *buf, tint n);
bool text_file_at_end(const text_file *f);
int close_text_file(text_file *f);
// 0 with the open file's last-write time; non-zero, *t untouched, on failure.
int open_file_time(text_file *f, packed_time *t);

// ---- console output -------------------------------------------------------

// Formatted printing to standard output (the conversions of format.h).
// Each '\n' goes out as CR LF.
void print(const char *fmt, ...);
// The text as it stands, no conversions.
void print_text(const char *s);

// ---- formatting -----------------------------------------------------------

// Formats into buf (cap bytes); returns the full length the text needs,
// without the NUL.  A result >= cap means buf holds no usable text.
tint format_text(char *buf, size_t cap, const char *fmt, ...);

#endif
