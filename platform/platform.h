// The services that the sweeper calls: file services (text reading, time
// stamps, lookup, deletion) and start-up, console output and exit.  The
// sweeper sees only this interface; each target supplies it.
#ifndef UNFLAG_PLATFORM_H
#define UNFLAG_PLATFORM_H

#include "platform/text.h"
#include "platform/types.h"

// ---- file services --------------------------------------------------------

enum open_failure { no_such_file = 1, cannot_open = 2 };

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

// Results of find_plain_file.
enum { found = 0, found_untimed = 1, not_found = -1, name_too_long = -2 };
// Looks up the first plain file (not hidden, system or a directory) that
// matches path.  found with its time; found_untimed when the file is there
// but its time cannot be expressed as a packed_time; name_too_long when
// the system refuses the search because the full path (with the current
// directory of a relative one) is longer than it can name; not_found
// otherwise.
int find_plain_file(const char *path, packed_time *t);
// 0 when the one named file was deleted, non-zero otherwise.
int remove_file(const char *path);
// The most characters that the extension of a file or directory name may
// have: 3 where names are 8.3 (DOS), 0 where the system sets no such limit.
tint name_extension_limit();
// DOS: critical device errors fail the call that met them from now on.
// Does nothing on the other systems, which keep their own handling.
void fail_critical_errors();

// ---- environment ----------------------------------------------------------

// The value of the environment variable name, or nullptr when it is not
// set.  Each system reads its own environment block.
const char *env_value(const char *name);
// Whether daylight saving applies when TZ does not tell: always on DOS and
// OS/2, on Windows whether the system is in daylight time right now.
bool system_dst_default();

// ---- console output -------------------------------------------------------

// Formatted printing to standard output: %s, %d (signed, target int),
// %X with optional 0 flag and width (unsigned bits of the target int), %%.
// Each '\n' goes out as CR LF.
void print(const char *fmt, ...);
// The text as it stands, no conversions.
void print_text(const char *s);

// Formats into buf (cap bytes); returns the full length the text needs,
// without the NUL.  A result >= cap means buf holds no usable text.
tint format_text(char *buf, size_t cap, const char *fmt, ...);

// The program: returns the exit status.  In the programs, only the start-up
// calls it (platform/start.cpp), as a C run time's start file calls main.
tint unflag_main(tint argc, char **argv);
// The target's program name for banner and usage.
extern const char program_name[];

#endif
