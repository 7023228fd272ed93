// The OS/2 system layer (system.h) of UNFLAG2: files, console, environment
// and exit, on DOSCALLS.
#include "platform/system.h"
#include "platform/os2/open_failure.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/start.h"
#include "platform/text.h"

// Open for reading, others may read and write, the handle inheritable.
enum : ULONG { read_shared = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE };

static packed_time pack(FDATE d, FTIME t)
{
    uint32_t date = (uint32_t)d.year << 9 | (uint32_t)d.month << 5 | d.day;
    uint32_t time = (uint32_t)t.hours << 11 | (uint32_t)t.minutes << 5 | t.twosecs;
    return date << 16 | time;
}

// A last-write date of 0 (no day, no month) is no date: OS/2 gives it for
// a stamp that the file system keeps none of, or one that FAT's years 1980
// to 2107 cannot hold.  Such a file has no time to judge it by.
static bool has_date(FDATE d)
{
    return d.day != 0 || d.month != 0 || d.year != 0;
}

int sys_open_read(const char *path, uintptr_t *h)
{
    HFILE f;
    ULONG action, type, attr;
    APIRET rc = DosOpen(path, &f, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                        read_shared, nullptr);
    if (rc != NO_ERROR)
        return (int)rc;
    // As the C run time does, ask whether the handle is a device or a
    // file; a handle that cannot even be asked is given back.
    rc = DosQueryHType(f, &type, &attr);
    if (rc != NO_ERROR) {
        DosClose(f);
        return (int)rc;
    }
    *h = f;
    return 0;
}

int sys_read(uintptr_t h, char *buf, tint n, tint *got)
{
    ULONG actual = 0;
    APIRET rc = DosRead((HFILE)h, buf, (ULONG)n, &actual);
    if (rc != NO_ERROR)
        return (int)rc;
    *got = (tint)actual;
    return 0;
}

int sys_close(uintptr_t h)
{
    return (int)DosClose((HFILE)h);
}

int sys_file_time(uintptr_t h, packed_time *t)
{
    FILESTATUS3 fs;
    APIRET rc = DosQueryFileInfo((HFILE)h, FIL_STANDARD, &fs, sizeof fs);
    if (rc != NO_ERROR)
        return (int)rc;
    if (!has_date(fs.fdateLastWrite))
        return 1;
    *t = pack(fs.fdateLastWrite, fs.ftimeLastWrite);
    return 0;
}

// HPFS names have no extension of a fixed size, and a path that OS/2
// cannot name it answers as too long when it is looked up.
bool flag_path_fits(const char *, size_t)
{
    return true;
}

// Attribute 0 finds normal and read-only files only: the system itself
// passes over hidden and system files and directories.  The handle is
// given back at once, so nothing stays open on the file found.
int find_plain_file(const char *path, packed_time *t)
{
    FILEFINDBUF3 buf;
    HDIR dir = HDIR_CREATE;
    ULONG count = 1;
    APIRET rc = DosFindFirst(path, &dir, FILE_NORMAL, &buf, sizeof(FILEFINDBUF3),
                             &count, FIL_STANDARD);
    if (rc == ERROR_FILENAME_EXCED_RANGE)
        return name_too_long;
    if (rc != NO_ERROR)
        return not_found;
    DosFindClose(dir);
    if (count < 1)
        return not_found;
    if (!has_date(buf.fdateLastWrite))
        return found_untimed;
    *t = pack(buf.fdateLastWrite, buf.ftimeLastWrite);
    return found;
}

int remove_file(const char *path)
{
    return (int)DosDelete(path);
}

int sys_open_failure(int code)
{
    return os2_open_failure(code);
}

// OS/2 keeps its own handling of hard errors.
void fail_critical_errors()
{
}

// ---- environment ----------------------------------------------------------

static const char *env_block;

void os2_keep_environment(PCSZ env)
{
    env_block = env;
}

const char *env_value(const char *name)
{
    for (const char *s = env_block; s && *s;) {
        const char *n = name;
        while (*n && *s == *n)
            s++, n++;
        if (!*n && *s == '=')
            return s + 1;
        s += text_length(s) + 1;
    }
    return nullptr;
}

// Without a TZ that tells, the OS/2 run time applies daylight saving.
bool system_dst_default()
{
    return true;
}

bool sys_stdout_is_device()
{
    ULONG type, attr;
    if (DosQueryHType(stdout_stream, &type, &attr) != NO_ERROR)
        return false;
    return (type & 0xFF) == HANDTYPE_DEVICE;
}

// The handle numbers are the streams' own.  What DosWrite leaves unwritten
// is written again; a failed write is not reported.
void sys_write(int stream, const char *bytes, tint count)
{
    while (count > 0) {
        ULONG done = 0;
        if (DosWrite((HFILE)stream, bytes, (ULONG)count, &done) != NO_ERROR || done == 0)
            return;
        bytes += done;
        count -= (tint)done;
    }
}

void sys_exit(tint status)
{
    DosExit(EXIT_PROCESS, (ULONG)status);
}
