// What the DOSCALLS on POSIX add for the two starts of the OS/2 program on
// Linux (unflag2's main and the LX loader) and for their tests: the
// functions that OS/2 has no call for, and the constants of DOSCALLS that
// the program itself never names.
#ifndef UNFLAG_OS2LINUX_OS2LINUX_H
#define UNFLAG_OS2LINUX_OS2LINUX_H

#include "platform/os2/doscalls.h"

#include <cstddef>

// File attributes.
constexpr ULONG FILE_READONLY = 0x01;
constexpr ULONG FILE_HIDDEN = 0x02;
constexpr ULONG FILE_SYSTEM = 0x04;
constexpr ULONG FILE_DIRECTORY = 0x10;
constexpr ULONG FILE_ARCHIVED = 0x20;

// DosOpen sharing modes, the range that DosOpen takes: from
// OPEN_SHARE_DENYREADWRITE to the program's OPEN_SHARE_DENYNONE.
constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;

// DosOpen action taken.
constexpr ULONG FILE_EXISTED = 1;

// DosQueryHType handle types (low byte of the type).
constexpr ULONG HANDTYPE_FILE = 0;
constexpr ULONG HANDTYPE_PIPE = 2;

// DosFindFirst search handles.
constexpr ULONG HDIR_SYSTEM = 1;

// Return codes.
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_INVALID_DRIVE = 15;
constexpr APIRET ERROR_NO_MORE_FILES = 18;
constexpr APIRET ERROR_BAD_LENGTH = 24;
constexpr APIRET ERROR_WRITE_FAULT = 29;
constexpr APIRET ERROR_READ_FAULT = 30;
constexpr APIRET ERROR_GEN_FAILURE = 31;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_BROKEN_PIPE = 109;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
constexpr APIRET ERROR_INVALID_NAME = 123;
constexpr APIRET ERROR_INVALID_LEVEL = 124;

// The module handle of the program, as its start passes it on.
enum : HMODULE { os2linux_module = 1 };

// The file of the program module, which DosQueryModuleName names.
void os2linux_set_module(const char *path);

// Where the program's memory lies, for the loader to name piece by piece:
// the DOSCALLS use a pointer of the program's only within it, and make any
// other a trap of the program.  With none named (unflag2, whose pointers
// are the host's own) only a null pointer traps.
void os2linux_program_memory(const void *base, size_t size, bool writable);
// The loader's own DOSCALLS are no calls of the program: off, the trace
// leaves them out; on again, it goes on.
void os2linux_trace_on(bool on);

// Search handles that DosFindFirst gave out and DosFindClose has not yet
// taken back.
int os2linux_open_searches();

#endif
