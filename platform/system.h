// What each system supplies: the one list that a new system implements in
// full, in platform/<system>/system.cpp (and its start-up beside it).  The common
// services of platform.h are built on the first part; the sweeper calls
// the rest directly.
#ifndef UNFLAG_SYSTEM_H
#define UNFLAG_SYSTEM_H

#include "platform/types.h"

// ---- files under the text reader ----------------------------------------

// Opens path for reading (text use, sharing as the system's rule says).
// 0 and the handle, or the system's error code (DOS critical error: -1).
int sys_open_read(const char *path, uintptr_t *h);
// What a failed open's code means: no_such_file or cannot_open.
enum open_failure { no_such_file = 1, cannot_open = 2 };
int sys_open_failure(int code);
// Reads up to n bytes; 0 and the count (0 at the end), non-zero on error.
int sys_read(uintptr_t h, char *buf, tint n, tint *got);
int sys_close(uintptr_t h);
// Last-write time of an open file; 0, or non-zero with *t untouched.
int sys_file_time(uintptr_t h, packed_time *t);

// ---- flags ----------------------------------------------------------------

// Results of find_plain_file.
enum { found = 0, found_untimed = 1, not_found = -1, name_too_long = -2 };
// Looks up the first plain file (not hidden, system or a directory) that
// matches path.  found with its time; found_untimed when the file is there
// but its time cannot be expressed as a packed_time; name_too_long when
// the system cannot name the file, its full path (with the current
// directory of a relative one) being longer than it allows; not_found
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

// ---- standard output and exit ---------------------------------------------

// Standard output and error, by the handle numbers that DOS and OS/2 give
// them.
enum { stdout_stream = 1, stderr_stream = 2 };
bool sys_stdout_is_device();
// Writes count bytes to the stream; a failed write is not reported.
void sys_write(int stream, const char *bytes, tint count);

[[noreturn]] void sys_exit(tint status);

#endif
