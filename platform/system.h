// What each system supplies, and what its entry calls: the one list that
// a new system implements in full, in platform/<system>/system.cpp and its
// start-up beside it.  The common services of platform.h are built on the
// first part; the sweeper calls the rest directly, through platform.h.  A
// system's own declarations (its calls, the meaning of its error codes)
// stay in its folder.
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

// Whether the system names the flag path as the program built it, the one
// question of a system before a flag is looked up: false when it would
// cut a name from own on (the program's part, after the outbound as the
// user gave it) to another one, as DOS cuts OUT.1000 to OUT.100, zone
// 256's directory; or when the path, as the full path of a relative one,
// is longer than the system can name.
bool flag_path_fits(const char *path, size_t own);
// Results of find_plain_file.
enum { found = 0, found_untimed = 1, not_found = -1, name_too_long = -2 };
// Looks up the first plain file (not hidden, system or a directory) that
// matches path.  found with its time; found_untimed when the file is there
// but its time cannot be expressed as a packed_time; name_too_long when
// the system answers that the name is too long for it; not_found
// otherwise.
int find_plain_file(const char *path, packed_time *t);
// 0 when the one named file was deleted, non-zero otherwise.
int remove_file(const char *path);
// Critical device errors fail the call that met them from now on, with no
// question to the user: a step of every run, after the zone test and
// before the session flag file is opened.  DOS would otherwise ask; the
// other systems keep their own handling, and their step does nothing.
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

// ---- start-up -------------------------------------------------------------

// A system's entry (the one symbol its link starts at) takes the program's
// path and its argument text from the system and calls one of these, the
// start-up's common part (platform/start.cpp, joined_start.cpp).

// Runs the program and ends the process with its status, standard output
// written out first.  vec[1..argc] hold the arguments; vec has room for
// argc + 2 entries, since entry 0 becomes path and entry argc + 1 the
// closing nullptr here, for every system alike.
[[noreturn]] void run_program(char *path, tint argc, char **vec);

// The start-up of OS/2 and Windows: cuts text by the joined rules and runs
// the program with path as entry 0; path is nullptr when the system could
// not give it.
[[noreturn]] void run_joined(const char *text, char *path);

// A start-up failure: msg to standard error, the process ends with status.
[[noreturn]] void startup_failure(const char *msg, tint status);

#endif
