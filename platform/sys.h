// What each system supplies below the common services.  One file per
// system implements it, <system>/services.cpp; the common code in this
// directory builds the services of platform.h on top.  find_plain_file,
// remove_file, name_extension_limit, fail_critical_errors, env_value and
// system_dst_default of platform.h have no common part: each system
// implements them directly.
#ifndef UNFLAG_SYS_H
#define UNFLAG_SYS_H

#include "platform/platform.h"

// Opens path for reading (text use, sharing as the system's rule says).
// 0 and the handle, or the system's error code (DOS critical error: 0xFFFF).
int sys_open_read(const char *path, uintptr_t *h);
// Reads up to n bytes; 0 and the count (0 at the end), non-zero on error.
int sys_read(uintptr_t h, char *buf, tint n, tint *got);
int sys_close(uintptr_t h);
// Last-write time of an open file; 0, or non-zero with *t untouched.
int sys_file_time(uintptr_t h, packed_time *t);

// True when the system's open failure codes include 110 and 123 (OS/2 and
// Windows); DOS knows only the first seven of the table.
bool sys_long_open_codes();

// Standard output and error, by the handle numbers that DOS and OS/2 give
// them.
enum { stdout_stream = 1, stderr_stream = 2 };
bool sys_stdout_is_device();
// Writes count bytes to the stream; a failed write is not reported.
void sys_write(int stream, const char *bytes, tint count);

[[noreturn]] void sys_exit(tint status);

#endif
