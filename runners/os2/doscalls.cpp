// DOSCALLS on POSIX, answering as OS/2 does on a FAT or HPFS disk.  It
// serves both starts of the OS/2 program on Linux: the host build unflag2,
// linked with it, and the LX loader, which binds UNFLAG2.EXE's imports to it.
//  - paths take "\" as the separator ("/" is taken too), and are at most
//    CCHMAXPATH - 1 characters, each component at most 255, both as given
//    and as the full path that OS/2 makes of them (full_path_fits);
//  - drive C: is the Linux root, or the directory that OS2LINUX_DRIVE_C
//    names; another drive X: exists only where OS2LINUX_DRIVE_X names its
//    directory, and is otherwise answered as a missing drive.  C: is the
//    current drive, and its current directory the process's own, so
//    "BUSY.1" and "C:BUSY.1" are the same file;
//  - the device NUL is found under its name in any directory (\DEV\NUL as
//    well as NUL), and is opened, never deleted nor listed;
//  - names are found in any case of their letters, as FAT and HPFS find
//    them: a component that is not there as written is the first entry of
//    its directory that differs from it in case only;
//  - file handles are the POSIX descriptors, so 0, 1 and 2 are the
//    standard handles;
//  - a file without the owner's write permission is read-only, and OS/2
//    refuses to delete it or open it for writing, also when we run as root;
//  - hidden and system are taken from the extended attribute
//    user.DOSATTRIB, where wine keeps them as a text such as "0x2";
//  - dates and times are the last-write time in local time, in FAT's
//    whole 2-second units; a time that FAT's years 1980 to 2107 cannot
//    hold is given as date 0 and time 0 (fat_stamp);
//  - a file that any handle of DosOpen has open, in this process or
//    another, is not deleted (open_shared).
// Sharing modes are accepted and not enforced between opens; extended
// attributes are not supported.  DosFindFirst gives one entry per call.
// Variables of the environment make faults for tests:
//  - OS2LINUX_VANISH_AFTER_FIND: DosFindFirst deletes the file it found, as
//    another process that wins the race for it would;
//  - OS2LINUX_READ_FAILS_AT=N: DosRead on a file fails with
//    ERROR_READ_FAULT once the file's position has reached byte N;
//  - OS2LINUX_WRITE_STOPS_AT=N: DosWrite writes no more than N bytes in all
//    and then succeeds with 0 bytes written, as on a full disk;
//  - OS2LINUX_WRITE_PIECE=N: DosWrite writes at most N bytes a call.
#include "runners/os2/os2linux.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// ---- paths ------------------------------------------------------------------

enum { name_max = CCHMAXPATHCOMP - 1 };
// Room for a POSIX path: an OS/2 path behind the directory of its drive.
enum { host_max = PATH_MAX };

static bool is_wild(char c)
{
    return c == '*' || c == '?';
}

// Characters that no OS/2 file name holds (the wildcards are allowed only in
// the last component of a search).
static bool is_bad_char(char c)
{
    return (c > 0 && c < 32) || c == '<' || c == '>' || c == '|' || c == '"';
}

static char fold(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

static bool same_name(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return a[n] == 0;
}

// Gives each component of the POSIX path p that does not exist as written
// the case of the entry that it names in another case, if there is one.
// Components with wildcards are left to the search.
static void match_case(char *p)
{
    struct stat st;
    if (lstat(p, &st) == 0)
        return;
    size_t n = strlen(p), start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && p[i] != '/')
            continue;
        size_t len = i - start;
        bool plain = len > 0 && !(len <= 2 && p[start] == '.' && p[i - 1] == '.');
        for (size_t k = start; plain && k < i; k++)
            plain = !is_wild(p[k]);
        char end = p[i];
        p[i] = 0;
        if (plain && lstat(p, &st) != 0 && errno == ENOENT) {
            char dir[host_max];
            memcpy(dir, p, start);
            strcpy(dir + start, ".");
            if (DIR *d = opendir(dir)) {
                while (struct dirent *e = readdir(d))
                    if (same_name(e->d_name, p + start, len)) {
                        memcpy(p + start, e->d_name, len);
                        break;
                    }
                closedir(d);
            }
        }
        p[i] = end;
        start = i + 1;
    }
}

// ---- drives and devices ------------------------------------------------------

static bool is_sep(char c)
{
    return c == '\\' || c == '/';
}

// The Linux directory of drive d (a letter in upper case), or nullptr for a
// drive that does not exist.
static const char *drive_root(char d)
{
    char name[] = "OS2LINUX_DRIVE_?";
    name[sizeof name - 2] = d;
    const char *root = getenv(name);
    if (root && *root)
        return root;
    return d == 'C' ? "/" : nullptr;
}

// The length of a drive's directory without its trailing slashes ("/" is 0).
static size_t root_length(const char *root)
{
    size_t n = strlen(root);
    while (n > 0 && root[n - 1] == '/')
        n--;
    return n;
}

// The drive letter that path begins with, in upper case, or 0.
static char drive_of(PCSZ path)
{
    char d = fold(path[0]);
    return d >= 'A' && d <= 'Z' && path[1] == ':' ? d : 0;
}

// The POSIX device that an OS/2 path names, or nullptr.
static const char *device_of(PCSZ path)
{
    if (!path)
        return nullptr;
    const char *name = path + (drive_of(path) ? 2 : 0);
    for (const char *s = name; *s; s++)
        if (is_sep(*s))
            name = s + 1;
    return same_name(name, "NUL", 3) ? "/dev/null" : nullptr;
}

// Appends the components of the path text s to the n characters of full,
// each behind a backslash, as OS/2 resolves them: empty ones and "." are
// dropped, ".." drops the component before it (none at the root).  Gives
// the new length; full must have room for n + strlen(s) + 1 characters.
static size_t append_components(char *full, size_t n, const char *s)
{
    while (*s) {
        while (is_sep(*s))
            s++;
        size_t len = 0;
        while (s[len] && !is_sep(s[len]))
            len++;
        if (len == 2 && s[0] == '.' && s[1] == '.') {
            while (n > 0 && full[--n] != '\\')
                ;
        } else if (len > 0 && !(len == 1 && s[0] == '.')) {
            full[n++] = '\\';
            memcpy(full + n, s, len);
            n += len;
        }
        s += len;
    }
    return n;
}

// OS/2 measures a name by the full path it makes of it: the drive, the
// current directory for a relative name, and the name's components, "."
// and ".." resolved.  Whether that path and its terminating zero fit
// CCHMAXPATH.  rest is the name behind its drive (drive 0 for none; it is
// at most CCHMAXPATH - 1 characters).  C:'s current directory is the
// process's own, measured below C:'s directory when it lies there; one
// longer than OS/2 could hold leaves no relative name that fits.
static bool full_path_fits(char drive, const char *rest)
{
    char full[2 * CCHMAXPATH + 2];
    size_t n = 0;
    if (!is_sep(*rest) && (!drive || drive == 'C')) {
        char cwd[host_max];
        if (!getcwd(cwd, sizeof cwd))
            return false;
        size_t r = root_length(drive_root('C'));
        const char *dir = cwd;
        if (strncmp(cwd, drive_root('C'), r) == 0 && (cwd[r] == '/' || !cwd[r]))
            dir += r;
        if (strlen(dir) >= CCHMAXPATH)
            return false;
        n = append_components(full, 0, dir);
    }
    n = append_components(full, n, rest);
    return 2 + (n ? n : 1) + 1 <= CCHMAXPATH;     // "C:", "\" at least, the zero
}

// The POSIX form of an OS/2 path in out (host_max bytes): NO_ERROR, or the
// code that OS/2 gives for such a name.  wild_last lets the last component
// hold wildcards.
static APIRET host_path(PCSZ path, char *out, bool wild_last)
{
    if (!path || !*path)
        return ERROR_INVALID_NAME;
    size_t n = strlen(path);
    if (n >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // The directory that the path starts from: its drive's, the current
    // drive's for "\...", the current one for a relative path (also "C:x").
    char drive = drive_of(path);
    const char *rest = path + (drive ? 2 : 0);
    const char *root = drive_root(drive ? drive : 'C');
    if (!root)
        return ERROR_INVALID_DRIVE;
    if (!full_path_fits(drive, rest))
        return ERROR_FILENAME_EXCED_RANGE;
    size_t at = 0;
    if (is_sep(*rest) || (drive && drive != 'C')) {
        at = root_length(root);
        if (at + 1 + strlen(rest) >= host_max)
            return ERROR_FILENAME_EXCED_RANGE;
        memcpy(out, root, at);
        if (!is_sep(*rest))
            out[at++] = '/';
    } else if (!*rest) {
        rest = ".";
    }
    n = strlen(rest);
    size_t last = at;           // start of the last component
    for (size_t i = 0; i < n; i++) {
        char c = is_sep(rest[i]) ? '/' : rest[i];
        out[at + i] = c;
        if (c == '/')
            last = at + i + 1;
        if (is_bad_char(c))
            return ERROR_INVALID_NAME;
    }
    n += at;
    out[n] = 0;
    size_t start = at;
    for (size_t i = at; i <= n; i++) {
        if (i < n && out[i] != '/')
            continue;
        if (i - start > name_max)
            return ERROR_FILENAME_EXCED_RANGE;
        start = i + 1;
    }
    for (size_t i = at; i < n; i++)
        if (is_wild(out[i]) && (i < last || !wild_last))
            return i < last ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
    match_case(out);
    return NO_ERROR;
}

// The OS/2 form of the absolute POSIX path p in out (cap bytes), on the
// drive whose directory holds it most closely: NO_ERROR, or
// ERROR_BAD_LENGTH when it does not fit, ERROR_PATH_NOT_FOUND when no drive
// holds it.
static APIRET os2_path(const char *p, char *out, size_t cap)
{
    char best = 0;
    size_t best_len = 0;
    for (char d = 'A'; d <= 'Z'; d++) {
        const char *root = drive_root(d);
        if (!root)
            continue;
        size_t len = root_length(root);
        if (strncmp(p, root, len) == 0 && (p[len] == '/' || !p[len]) &&
            (!best || len > best_len))
            best = d, best_len = len;
    }
    if (!best)
        return ERROR_PATH_NOT_FOUND;
    const char *rest = p + best_len;
    size_t n = strlen(rest);
    if (2 + (n ? n : 1) + 1 > cap)
        return ERROR_BAD_LENGTH;
    out[0] = best;
    out[1] = ':';
    size_t at = 2;
    if (!*rest)
        out[at++] = '\\';
    for (size_t i = 0; i < n; i++)
        out[at + i] = rest[i] == '/' ? '\\' : rest[i];
    out[at + n] = 0;
    return NO_ERROR;
}

// Where the last component starts.
static const char *last_component(const char *p)
{
    const char *s = strrchr(p, '/');
    return s ? s + 1 : p;
}

// The directory of p ("." for a bare name) into dir (host_max bytes).
static void parent_of(const char *p, char *dir)
{
    size_t n = (size_t)(last_component(p) - p);
    if (n == 0) {
        strcpy(dir, ".");
        return;
    }
    memcpy(dir, p, n);
    dir[n] = 0;
}

static bool parent_exists(const char *p)
{
    char dir[host_max];
    struct stat st;
    parent_of(p, dir);
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// The OS/2 code for a failed POSIX call on path p.  missing is the answer
// when p itself does not exist in a directory that does.
static APIRET from_errno(int e, const char *p, APIRET missing)
{
    switch (e) {
    case ENOENT:
        return p && parent_exists(p) ? missing : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// ---- attributes and time stamps -----------------------------------------------

// Hidden and system as wine stores them: the text "0x" and hex digits.
static ULONG dos_attrib(const char *text, ssize_t n)
{
    if (n < 3 || text[0] != '0' || text[1] != 'x')
        return 0;
    ULONG v = 0;
    for (ssize_t i = 2; i < n && text[i]; i++) {
        char c = text[i];
        int d = c >= '0' && c <= '9' ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return 0;
        v = v << 4 | (ULONG)d;
    }
    return v & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
}

static const char dosattrib_name[] = "user.DOSATTRIB";

// The OS/2 attributes of a file: give either its path or its descriptor.
static ULONG attributes(const struct stat *st, const char *path, int fd)
{
    ULONG a = S_ISDIR(st->st_mode) ? (ULONG)FILE_DIRECTORY : 0;
    if (!(st->st_mode & S_IWUSR))
        a |= FILE_READONLY;
    char text[32];
    ssize_t n = path ? getxattr(path, dosattrib_name, text, sizeof text)
                     : fgetxattr(fd, dosattrib_name, text, sizeof text);
    return a | dos_attrib(text, n);
}

// A time as FAT stores it.  FAT cannot hold a year before 1980 or after
// 2107, so no OS/2 disk has such a stamp to give; a time outside is given
// as date 0 and time 0, the answer of OS/2 for a stamp that the file
// system does not keep (as FAT keeps no creation time; assumed, see
// runners/os2/README).  A clamped year would make two such files look alike.
static void fat_stamp(time_t t, FDATE *d, FTIME *w)
{
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80 || tm.tm_year > 207) {
        *d = FDATE();
        *w = FTIME();
        return;
    }
    d->year = (USHORT)(tm.tm_year - 80);
    d->month = (USHORT)(tm.tm_mon + 1);
    d->day = (USHORT)tm.tm_mday;
    w->hours = (USHORT)tm.tm_hour;
    w->minutes = (USHORT)tm.tm_min;
    w->twosecs = (USHORT)(tm.tm_sec / 2);  // a leap second 60 stays in range
}

// The fields that FILESTATUS3 and FILEFINDBUF3 share.
template <class T>
static void fill_status(T *r, const struct stat *st, ULONG attr)
{
    fat_stamp(st->st_ctime, &r->fdateCreation, &r->ftimeCreation);
    fat_stamp(st->st_atime, &r->fdateLastAccess, &r->ftimeLastAccess);
    fat_stamp(st->st_mtime, &r->fdateLastWrite, &r->ftimeLastWrite);
    r->cbFile = (ULONG)st->st_size;
    r->cbFileAlloc = (ULONG)(st->st_blocks * 512);
    r->attrFile = attr;
}

// ---- sharing ----------------------------------------------------------------

// OS/2 deletes no file that is open, whoever holds it and whatever sharing
// the open allowed, the caller's own handles included.  Every disk file
// that DosOpen opens carries a shared flock(2) lock, which lives as long as
// its open file description: its handle, and the copies that a child
// inherits.  DosDelete unlinks a file only under an exclusive lock of its
// own, which it cannot take while any such handle is open, in any process.
// An open that waited on that lock finds the file gone and opens the name
// again, so that it answers as if it had come after the deletion.
static int open_shared(const char *p, int flags)
{
    for (;;) {
        int fd = open(p, flags);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return fd;
        int rc;
        do
            rc = flock(fd, LOCK_SH);
        while (rc != 0 && errno == EINTR);
        if (rc != 0 || fstat(fd, &st) != 0 || st.st_nlink > 0)
            return fd;
        close(fd);
    }
}

// Unlinks the file at p, which exists, unless a handle of DosOpen has it
// open: NO_ERROR, ERROR_SHARING_VIOLATION, or the code of the failure.
static APIRET unlink_unshared(const char *p)
{
    for (;;) {
        int fd = open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = open(p, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return from_errno(errno, p, ERROR_FILE_NOT_FOUND);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            return ERROR_SHARING_VIOLATION;
        }
        // The name must still be the file locked: another process may
        // have put a file of its own in its place meanwhile.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(p, &named) == 0 &&
            (held.st_dev != named.st_dev || held.st_ino != named.st_ino)) {
            close(fd);
            continue;
        }
        APIRET rc = unlink(p) == 0 ? NO_ERROR : from_errno(errno, p, ERROR_FILE_NOT_FOUND);
        close(fd);
        return rc;
    }
}

// ---- files ------------------------------------------------------------------

// The program opens a file only to read it, and only if it exists: DosOpen
// serves that, and refuses any other action or access as a mode it does
// not take.
extern "C" APIRET APIENTRY DosOpen(PCSZ name, PHFILE pHf, PULONG pulAction,
                                   ULONG, ULONG, ULONG fsOpenFlags,
                                   ULONG fsOpenMode, PEAOP2 peaop2)
{
    ULONG access = fsOpenMode & 0x07, share = fsOpenMode & 0x70;
    if (peaop2 || fsOpenFlags != (OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW) ||
        access != OPEN_ACCESS_READONLY ||
        share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE)
        return ERROR_INVALID_PARAMETER;
    char p[host_max];
    struct stat st;
    if (const char *dev = device_of(name)) {
        strcpy(p, dev);         // a device exists wherever it is named
    } else if (APIRET rc = host_path(name, p, false)) {
        return rc;
    } else if (stat(p, &st) != 0) {
        return from_errno(errno, p, ERROR_OPEN_FAILED);
    } else if (S_ISDIR(st.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }

    int fd = open_shared(p, fsOpenMode & OPEN_FLAGS_NOINHERIT ? O_RDONLY | O_CLOEXEC : O_RDONLY);
    if (fd < 0)
        return from_errno(errno, p, ERROR_OPEN_FAILED);
    *pHf = (HFILE)fd;
    if (pulAction)
        *pulAction = FILE_EXISTED;
    return NO_ERROR;
}

// Whether OS2LINUX_READ_FAILS_AT makes a read of the file fd fail now.
static bool read_fails(int fd)
{
    const char *at = getenv("OS2LINUX_READ_FAILS_AT");
    struct stat st;
    if (!at || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    off_t pos = lseek(fd, 0, SEEK_CUR);
    return pos >= 0 && pos >= (off_t)atoll(at);
}

extern "C" APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (read_fails((int)hFile))
        return ERROR_READ_FAULT;
    ssize_t n;
    do
        n = read((int)hFile, pBuffer, cbRead);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EBADF ? ERROR_INVALID_HANDLE
             : errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    *pcbActual = (ULONG)n;
    return NO_ERROR;
}

// How much of a write of n bytes OS2LINUX_WRITE_STOPS_AT and
// OS2LINUX_WRITE_PIECE let through; the bytes written so far are counted in
// *total.
static ULONG write_room(ULONG n, unsigned long long *total)
{
    if (const char *piece = getenv("OS2LINUX_WRITE_PIECE")) {
        unsigned long long k = strtoull(piece, nullptr, 10);
        if (k > 0 && k < n)
            n = (ULONG)k;
    }
    if (const char *stop = getenv("OS2LINUX_WRITE_STOPS_AT")) {
        unsigned long long limit = strtoull(stop, nullptr, 10);
        unsigned long long left = limit > *total ? limit - *total : 0;
        if (left < n)
            n = (ULONG)left;
    }
    *total += n;
    return n;
}

extern "C" APIRET APIENTRY DosWrite(HFILE hFile, const void *pBuffer, ULONG cbWrite,
                                    PULONG pcbActual)
{
    static unsigned long long written;
    cbWrite = write_room(cbWrite, &written);
    if (cbWrite == 0) {
        *pcbActual = 0;
        return NO_ERROR;
    }
    ssize_t n;
    do
        n = write((int)hFile, pBuffer, cbWrite);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_WRITE_FAULT;
    *pcbActual = (ULONG)n;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosClose(HFILE hFile)
{
    return close((int)hFile) == 0 || errno == EINTR ? NO_ERROR : ERROR_INVALID_HANDLE;
}

extern "C" APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    struct stat st;
    if (fstat((int)hFile, &st) != 0)
        return ERROR_INVALID_HANDLE;
    *pType = S_ISCHR(st.st_mode) ? HANDTYPE_DEVICE
           : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? HANDTYPE_PIPE
           : HANDTYPE_FILE;
    *pAttr = 0;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo,
                                            ULONG cbInfoBuf)
{
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    struct stat st;
    if (fstat((int)hf, &st) != 0)
        return ERROR_INVALID_HANDLE;
    fill_status((FILESTATUS3 *)pInfo, &st, attributes(&st, nullptr, (int)hf));
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosDelete(PCSZ name)
{
    if (device_of(name))
        return ERROR_ACCESS_DENIED;
    char p[host_max];
    APIRET rc = host_path(name, p, false);
    if (rc != NO_ERROR)
        return rc;
    struct stat st;
    if (stat(p, &st) != 0)
        return from_errno(errno, p, ERROR_FILE_NOT_FOUND);
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))
        return ERROR_ACCESS_DENIED;
    return unlink_unshared(p);
}

// ---- searches -----------------------------------------------------------------

// Search handles: HDIR_SYSTEM, and the ones that HDIR_CREATE asks for.
enum { search_slots = 16, first_created = 2 };
static bool search_open[first_created + search_slots];

int os2linux_open_searches()
{
    int n = 0;
    for (bool b : search_open)
        n += b;
    return n;
}

// "*" matches any run of characters, "?" any one; letters match in either
// case.
static bool matches(const char *pat, const char *name)
{
    const char *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*pat == '*') {
            star = ++pat;
            resume = name;
        } else if (*pat && (*pat == '?' || fold(*pat) == fold(*name))) {
            pat++;
            name++;
        } else if (star) {
            pat = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pat == '*')
        pat++;
    return !*pat;
}

// Whether the entry may be listed for the search attribute: hidden, system
// and directory entries only when the attribute asks for them.  Devices,
// pipes and sockets have no place on an OS/2 disk and never are.
static bool listed(const struct stat *st, ULONG attr, ULONG search)
{
    if (!S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode))
        return false;
    return (attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~search) == 0;
}

// The first entry that matches: NO_ERROR with its path in found.
static APIRET search(const char *p, ULONG search_attr, char *found, struct stat *st,
                     ULONG *attr)
{
    const char *pat = last_component(p);
    bool wild = false;
    for (const char *s = pat; *s; s++)
        wild |= is_wild(*s);
    if (!wild) {                // looked up by its name alone
        if (stat(p, st) != 0)
            return from_errno(errno, p, ERROR_NO_MORE_FILES);
        *attr = attributes(st, p, -1);
        if (!*pat || !listed(st, *attr, search_attr))
            return ERROR_NO_MORE_FILES;
        strcpy(found, p);
        return NO_ERROR;
    }
    char dir[host_max];
    parent_of(p, dir);
    DIR *d = opendir(dir);
    if (!d)
        return from_errno(errno, nullptr, ERROR_PATH_NOT_FOUND);
    APIRET rc = ERROR_NO_MORE_FILES;
    size_t dlen = (size_t)(pat - p);
    while (struct dirent *e = readdir(d)) {
        if (!matches(pat, e->d_name) || dlen + strlen(e->d_name) >= host_max)
            continue;
        memcpy(found, p, dlen);
        strcpy(found + dlen, e->d_name);
        if (stat(found, st) != 0)
            continue;
        *attr = attributes(st, found, -1);
        if (listed(st, *attr, search_attr)) {
            rc = NO_ERROR;
            break;
        }
    }
    closedir(d);
    return rc;
}

extern "C" APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute,
                                        PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                                        ULONG ulInfoLevel)
{
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (!pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    HDIR h = *phdir;
    if (h == HDIR_CREATE) {
        for (h = first_created; h < first_created + search_slots && search_open[h]; h++)
            ;
        if (h == first_created + search_slots)
            return ERROR_NO_MORE_SEARCH_HANDLES;
    } else if (h != HDIR_SYSTEM && (h >= first_created + search_slots || !search_open[h])) {
        return ERROR_INVALID_HANDLE;
    }
    *pcFileNames = 0;
    if (device_of(pszFileSpec))
        return ERROR_NO_MORE_FILES;     // devices are not on the disk
    char p[host_max], found[host_max];
    APIRET rc = host_path(pszFileSpec, p, true);
    if (rc != NO_ERROR)
        return rc;
    struct stat st;
    ULONG attr = 0;
    rc = search(p, flAttribute, found, &st, &attr);
    if (rc != NO_ERROR)
        return rc;
    const char *name = last_component(found);
    size_t len = strlen(name);
    if (cbBuf < offsetof(FILEFINDBUF3, achName) + len + 1)
        return ERROR_BUFFER_OVERFLOW;
    FILEFINDBUF3 *r = (FILEFINDBUF3 *)pfindbuf;
    r->oNextEntryOffset = 0;
    fill_status(r, &st, attr);
    r->cchName = (UCHAR)len;
    memcpy(r->achName, name, len + 1);
    search_open[h] = true;
    *phdir = h;
    *pcFileNames = 1;
    // Another process removes the file as soon as it has been found, the
    // race that a mailer line can win against us.
    if (getenv("OS2LINUX_VANISH_AFTER_FIND"))
        unlink(found);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFindClose(HDIR hDir)
{
    if (hDir >= first_created + search_slots || hDir < HDIR_SYSTEM || !search_open[hDir])
        return ERROR_INVALID_HANDLE;
    search_open[hDir] = false;
    return NO_ERROR;
}

// ---- process ------------------------------------------------------------------

static char module_path[host_max];

void os2linux_set_module(const char *path)
{
    if (!realpath(path, module_path))
        module_path[0] = 0;
}

// The module's path as OS/2 gives it: on its drive, with backslashes.
extern "C" APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch)
{
    if (hmod != os2linux_module)
        return ERROR_INVALID_HANDLE;
    if (!module_path[0])
        return ERROR_GEN_FAILURE;
    return os2_path(module_path, pch, cbName);
}

extern "C" void APIENTRY DosExit(ULONG, ULONG result)
{
    _exit((int)(result & 0xFF));
}
