// The Windows system layer (system.h): files, time stamps, standard output
// and the environment, all on KERNEL32.
#include "platform/system.h"
#include "platform/windows/open_failure.h"
#include "platform/windows/kernel32.h"

static HANDLE as_handle(uintptr_t h)
{
    return (HANDLE)h;
}

int sys_open_read(const char *path, uintptr_t *h)
{
    // The file's own attributes go back in as the attributes argument,
    // which an open of an existing file ignores; 0 when there are none.
    DWORD attr = GetFileAttributesA(path);
    if (attr == INVALID_FILE_ATTRIBUTES)
        attr = 0;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, 1};
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, OPEN_EXISTING, attr, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        int e = (int)(GetLastError() & 0xFFFF);
        return e != 0 ? e : -1;         // a failure must never read as success
    }
    *h = (uintptr_t)f;
    return 0;
}

int sys_read(uintptr_t h, char *buf, tint n, tint *got)
{
    DWORD k = 0;
    if (!ReadFile(as_handle(h), buf, (DWORD)n, &k, nullptr))
        return 1;
    *got = (tint)k;
    return 0;
}

int sys_close(uintptr_t h)
{
    return CloseHandle(as_handle(h)) ? 0 : 1;
}

// 1 January 2108, the first day that a packed date cannot hold, in 100 ns
// since 1601.  Windows refuses to pack a later time, but a system may pack
// it with its year cut short (wine does), so such a time is refused here.
static const uint64_t packed_time_end = 185177ull * 86400 * 10000000;

// A system time in UTC as a packed local time, with the offset in force
// now; fails for a time outside 1980-2107.
static int pack_time(const FILETIME *utc, packed_time *t)
{
    FILETIME local;
    WORD date, time;
    if (!FileTimeToLocalFileTime(utc, &local) ||
        ((uint64_t)local.dwHighDateTime << 32 | local.dwLowDateTime) >= packed_time_end ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return 1;
    *t = (packed_time)date << 16 | time;
    return 0;
}

int sys_file_time(uintptr_t h, packed_time *t)
{
    FILETIME w;
    if (!GetFileTime(as_handle(h), nullptr, nullptr, &w))
        return 1;
    return pack_time(&w, t);
}

// Windows lists hidden and system files and directories with the rest;
// they are not flags, so the search passes over them.
static bool is_plain(const WIN32_FIND_DATAA *d)
{
    return !(d->dwFileAttributes &
             (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
}

// Kept static: the record is bigger than the sweeper's own frames.
static WIN32_FIND_DATAA find_data;

int find_plain_file(const char *path, packed_time *t)
{
    HANDLE s = FindFirstFileA(path, &find_data);
    if (s == INVALID_HANDLE_VALUE)
        return not_found;
    bool any = is_plain(&find_data);
    while (!any && FindNextFileA(s, &find_data))
        any = is_plain(&find_data);
    // Closed at once, so that the search keeps nothing open that would
    // stand in the way of deleting the file it found.
    FindClose(s);
    if (!any)
        return not_found;
    return pack_time(&find_data.ftLastWriteTime, t) == 0 ? found : found_untimed;
}

int remove_file(const char *path)
{
    return DeleteFileA(path) ? 0 : 1;
}

// Long names: no extension of a fixed size, and a path up to the
// program's 255 characters is one that Windows names.
bool flag_path_fits(const char *, size_t)
{
    return true;
}

int sys_open_failure(int code)
{
    return windows_open_failure(code);
}

void fail_critical_errors()
{
}

bool system_dst_default()
{
    TIME_ZONE_INFORMATION tz;
    return GetTimeZoneInformation(&tz) == TIME_ZONE_ID_DAYLIGHT;
}

bool sys_stdout_is_device()
{
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

void sys_write(int stream, const char *bytes, tint count)
{
    DWORD which = stream == stdout_stream ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, put;
    WriteFile(GetStdHandle(which), bytes, (DWORD)count, &put, nullptr);
}

// An environment value is at most 32767 characters; an empty one counts
// as not set, which is what an empty TZ means anyway.
static char env_buf[32768];

const char *env_value(const char *name)
{
    DWORD n = GetEnvironmentVariableA(name, env_buf, sizeof env_buf);
    return n > 0 && n < sizeof env_buf ? env_buf : nullptr;
}

void sys_exit(tint status)
{
    ExitProcess((unsigned)status);
}
