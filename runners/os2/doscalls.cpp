// DOSCALLS on POSIX, answering as OS/2 does on a FAT or HPFS disk.  It
// serves both starts of the OS/2 program on Linux: the host build unflag2,
// linked with it, and the LX loader, which binds UNFLAG2.EXE's imports to it.
//  - paths take "\" as the separator ("/" is taken too), and are at most
//    CCHMAXPATH - 1 characters, each component at most 255, both as given
//    and as the full path that OS/2 makes of them (host_path);
//  - drive C: is the Linux root, or the folder that OS2LINUX_DRIVE_C
//    names; another drive X: exists only where OS2LINUX_DRIVE_X names its
//    folder, and is otherwise answered as a missing drive.  C: is the
//    current drive, and its current directory the process's own where that
//    lies in C:'s folder (its root where it does not), so "BUSY.1" and
//    "C:BUSY.1" are the same file;
//  - "." and ".." are taken by name, as OS/2 takes them, and never lead
//    above a drive's root: "C:\.." is "C:\", "NONE\..\X" is "X" whether
//    NONE exists or not; and every file is reached below its drive's
//    folder (beneath), a symbolic link too, whose "/" is the drive's root,
//    or, for a plain file named as it is, by the quick way, which ends in
//    the same place;
//  - the devices (NUL, CON, KBD$, AUX, PRN, CLOCK$, COM1 to COM4, LPT1 to
//    LPT3) are found under their names in any folder, \DEV\NUL as well as
//    NUL, and are opened, never deleted nor listed;
//  - names are found in any case of their letters, as FAT and HPFS find
//    them: a component that is not there as written is the first entry of
//    its folder that differs from it in case only;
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
//    another, is not deleted (open_shared);
//  - a write to a closed pipe, past the file-size limit or to a full disk
//    is answered as OS/2 answers it, never with a signal (on_start);
//  - a pointer of the program that does not point into its memory is a
//    trap of the program, as on OS/2 (need);
//  - OS2LINUX_TRACE names the file that gets a line for each call.
// Sharing modes are accepted and not enforced between opens; extended
// attributes are not supported.  DosFindFirst gives one entry per call.
// The faults that tests ask for are in faults.cpp.
#include "runners/os2/os2linux.h"
#include "runners/os2/faults.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

// Room for a POSIX path: an OS/2 path behind the folder of its drive.
enum { host_max = PATH_MAX };

// ---- the trace -------------------------------------------------------------------

// One line per call of the program, in the order made, into the file that
// OS2LINUX_TRACE names (set by the runner): the name, then the deciding
// arguments, and behind " -> " the handle that an open or a search gave.
// What a call was given is written before it is made, so a trap loses none.
static int trace_fd = -1;
static char trace_file[host_max];
static int trace_error;         // errno of the first write that failed
static char trace_line[1024];
static size_t trace_len;
static bool trace_open;         // a line begun and not ended

[[noreturn]] static void trace_fails(const char *why)
{
    char line[host_max + 128];
    int n = snprintf(line, sizeof line, "os2linux: cannot write the trace %s: %s\n",
                     trace_file, why);
    (void)!write(2, line, n > 0 && (size_t)n < sizeof line ? (size_t)n : strlen(line));
    _exit(125);
}

static void trace_flush()
{
    size_t at = 0;
    while (at < trace_len) {
        ssize_t n = write(trace_fd, trace_line + at, trace_len - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!trace_error)
                trace_error = n < 0 ? errno : ENOSPC;
            break;
        }
        at += (size_t)n;
    }
    trace_len = 0;
}

static void trace_put(const char *s, size_t n)
{
    while (n > 0) {
        if (trace_len == sizeof trace_line)
            trace_flush();
        size_t k = sizeof trace_line - trace_len < n ? sizeof trace_line - trace_len : n;
        memcpy(trace_line + trace_len, s, k);
        trace_len += k;
        s += k;
        n -= k;
    }
}

static void trace_call(const char *name)
{
    if (trace_fd < 0)
        return;
    trace_put(name, strlen(name));
    trace_open = true;
}

static void trace_text(const char *s)
{
    if (trace_fd < 0)
        return;
    trace_put(" ", 1);
    trace_put(s, strlen(s));
}

static void trace_hex(ULONG v, int digits)
{
    if (trace_fd < 0)
        return;
    char h[9];
    h[0] = ' ';
    for (int i = 0; i < digits; i++)
        h[1 + i] = "0123456789ABCDEF"[v >> (4 * (digits - 1 - i)) & 0xF];
    trace_put(h, (size_t)digits + 1);
}

static void trace_end()
{
    if (trace_fd < 0 || !trace_open)
        return;
    trace_put("\n", 1);
    trace_flush();
    trace_open = false;
}

static bool is_found_file(HFILE h);

// The handles of ours that a program could name, the trace's and the file
// that the last lookup found: not its to use.
static bool private_handle(HFILE h)
{
    return (trace_fd >= 0 && h == (HFILE)trace_fd) || is_found_file(h);
}

// Before the program starts (in the loader and in unflag2 alike).  OS/2
// has no signal for a write that cannot be done: a closed pipe is
// ERROR_BROKEN_PIPE, and a full disk (here also the file-size limit) a
// write of fewer bytes.  The trace's variable is the runner's, not the
// program's: it leaves the environment before the program's is made.
__attribute__((constructor)) static void on_start()
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    const char *t = getenv("OS2LINUX_TRACE");
    if (!t || !*t)
        return;
    snprintf(trace_file, sizeof trace_file, "%s", t);
    unsetenv("OS2LINUX_TRACE");
    if (trace_file[0] != '/')
        trace_fails("not an absolute path");
    int fd = open(trace_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        trace_fails(strerror(errno));
    // Far above the handles that the program gets.
    trace_fd = fcntl(fd, F_DUPFD_CLOEXEC, 1000);
    if (trace_fd < 0)
        trace_fd = fd;
    else
        close(fd);
}

void os2linux_trace_on(bool on)
{
    static int kept = -1;
    if (!on && trace_fd >= 0) {
        kept = trace_fd;
        trace_fd = -1;
    } else if (on && kept >= 0) {
        trace_fd = kept;
        kept = -1;
    }
}

// ---- the program's memory -----------------------------------------------------------

// Where the program's memory lies, as the loader names it.  A pointer that
// the program hands a DOSCALL is used only where it points into it, with
// the access the call needs; any other is a trap of the program, as on
// OS/2.  unflag2 names none: its pointers are the host's own, and only a
// null one traps.
enum { span_max = 32 };
static struct span {
    uintptr_t lo, hi;
    bool writable;
} spans[span_max];
static int span_count;

void os2linux_program_memory(const void *base, size_t size, bool writable)
{
    if (span_count < span_max && size > 0)
        spans[span_count++] = {(uintptr_t)base, (uintptr_t)base + size, writable};
}

static const span *span_of(uintptr_t a, bool write)
{
    for (int i = 0; i < span_count; i++)
        if (a >= spans[i].lo && a < spans[i].hi && (spans[i].writable || !write))
            return &spans[i];
    return nullptr;
}

// The trap: a page fault at address 0, which the loader reports as the
// program's (trap 000E, status 126) and which ends unflag2.  The bad
// pointer itself is never touched.
[[noreturn]] static void trap()
{
    trace_end();
    asm volatile("movl 0, %%eax" ::: "eax", "memory");
    abort();
}

// The n bytes at p, handed over by the program, for reading or writing.
static void need(const void *p, size_t n, bool write)
{
    if (n == 0)
        return;
    if (!p)
        trap();
    uintptr_t a = (uintptr_t)p;
    while (span_count > 0 && n > 0) {
        const span *s = span_of(a, write);
        if (!s)
            trap();
        size_t k = s->hi - a < n ? s->hi - a : n;
        a += k;
        n -= k;
    }
}

// The program's text at p, up to its zero.
static void need_text(const char *p)
{
    if (!p)
        trap();
    uintptr_t a = (uintptr_t)p;
    while (span_count > 0) {
        const span *s = span_of(a, false);
        if (!s)
            trap();
        if (memchr((const void *)a, 0, s->hi - a))
            return;
        a = s->hi;
    }
}

// A ULONG of the program's, which need not be aligned.
static ULONG get(const ULONG *p)
{
    need(p, sizeof *p, false);
    ULONG v;
    memcpy(&v, p, sizeof v);
    return v;
}

static void put(ULONG *p, ULONG v)
{
    need(p, sizeof *p, true);
    memcpy(p, &v, sizeof v);
}

// The end of the line of a call that gives a handle, whose arguments went
// out before it was made: " -> " and the handle, or "-" when it failed.
static void trace_gives(APIRET rc, const ULONG *handle)
{
    if (trace_fd < 0 || !trace_open)
        return;
    trace_text("->");
    if (rc == NO_ERROR)
        trace_hex(get(handle), 8);
    else
        trace_text("-");
    trace_end();
}

// ---- paths ------------------------------------------------------------------

enum { name_max = CCHMAXPATHCOMP - 1 };

static bool is_wild(char c)
{
    return c == '*' || c == '?';
}

// Characters that no OS/2 file name holds (the wildcards are allowed only in
// the last component of a search).  The colon belongs to the drive alone:
// OS/2 refuses one anywhere else in a name, on every file system.
static bool is_bad_char(char c)
{
    return (c > 0 && c < 32) || c == '<' || c == '>' || c == '|' || c == '"' || c == ':';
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

static bool is_sep(char c)
{
    return c == '\\' || c == '/';
}

// Opens path from the folder dir as openat2 does, resolving it as resolve
// says (RESOLVE_*).  A walk held below dir that meets ".." (a link's) is
// refused with EAGAIN when anything anywhere is renamed meanwhile, which
// another writer may do at any moment: it is walked again, up to
// walks_max times in all.  A writer that renames without a pause fails
// about one walk in ten; a thousand failed in a row are answered as the
// failure they are.
enum { walks_max = 1000 };

static int open_resolved(int dir, const char *path, int flags, uint64_t resolve)
{
    struct open_how how = {};
    // O_PATH takes no other flag than these; any other open, files of any size.
    flags |= O_CLOEXEC | (flags & O_PATH ? 0 : O_LARGEFILE);
    how.flags = (uint64_t)flags;
    how.resolve = resolve;
    bool held = resolve & (RESOLVE_IN_ROOT | RESOLVE_BENEATH);
    long fd;
    int walks = 0;
    do
        fd = syscall(SYS_openat2, dir, path, &how, sizeof how);
    while (fd < 0 && (errno == EINTR || (errno == EAGAIN && held && ++walks < walks_max)));
    return (int)fd;
}

// Opens rel below the folder dir and never above it: ".." and symbolic
// links are resolved as if dir were the root, so a link that points out
// of the drive names a place on the drive, usually none.
static int beneath(int dir, const char *rel, int flags)
{
    return open_resolved(dir, rel, flags, RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS);
}

// Gives each component of rel (below the folder dir) that does not exist
// as written the case of the entry that it names in another case, if
// there is one.  Components with wildcards are left to the search.
static bool missing(int dir, const char *rel)
{
    int fd = beneath(dir, rel, O_PATH | O_NOFOLLOW);
    if (fd >= 0)
        close(fd);
    return fd < 0 && errno == ENOENT;
}

static void match_case(int dir, char *p)
{
    if (!missing(dir, p))
        return;
    size_t n = strlen(p), start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && p[i] != '/')
            continue;
        size_t len = i - start;
        bool plain = len > 0;
        for (size_t k = start; plain && k < i; k++)
            plain = !is_wild(p[k]);
        char end = p[i];
        p[i] = 0;
        if (plain && missing(dir, p)) {
            char up[host_max];
            memcpy(up, p, start);
            strcpy(up + start, ".");
            int fd = beneath(dir, up, O_RDONLY | O_DIRECTORY);
            if (DIR *d = fd >= 0 ? fdopendir(fd) : nullptr) {
                while (struct dirent *e = readdir(d))
                    if (same_name(e->d_name, p + start, len)) {
                        memcpy(p + start, e->d_name, len);
                        break;
                    }
                closedir(d);
            } else if (fd >= 0) {
                close(fd);
            }
        }
        p[i] = end;
        start = i + 1;
    }
}

// ---- drives and devices ------------------------------------------------------

// The Linux folder of drive d (a letter in upper case), or nullptr for a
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

// The length of a drive's folder without its trailing slashes ("/" is 0).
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

// The devices of an OS/2 system as this one has them: CON and KBD$ read
// the runner's standard input, as OS/2's read the keyboard; no line, no
// printer and no clock is attached to the others, which read nothing.
static const struct {
    const char *name;
    bool keyboard;
} devices[] = {
    {"NUL", false}, {"CON", true}, {"KBD$", true}, {"AUX", false}, {"PRN", false},
    {"CLOCK$", false}, {"COM1", false}, {"COM2", false}, {"COM3", false}, {"COM4", false},
    {"LPT1", false}, {"LPT2", false}, {"LPT3", false},
};

// The device that an OS/2 path names (its last component, in any folder),
// or -1.
static int device_of(PCSZ path)
{
    const char *name = path + (drive_of(path) ? 2 : 0);
    for (const char *s = name; *s; s++)
        if (is_sep(*s))
            name = s + 1;
    for (size_t i = 0; i < sizeof devices / sizeof devices[0]; i++)
        if (same_name(name, devices[i].name, strlen(devices[i].name)))
            return (int)i;
    return -1;
}

// Handles that read the keyboard, though Linux has another kind of file
// behind them: DosQueryHType gives them as devices.
enum { marked_max = 1024 };
static bool keyboard_handle[marked_max];

static void mark_keyboard(int fd, bool on)
{
    if (fd >= 0 && fd < marked_max)
        keyboard_handle[fd] = on;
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

// C:'s current directory, put in full as its components: the process's
// own below C:'s folder root when it lies there, else C:'s root.  n is
// its length; one longer than OS/2 could hold leaves no relative name
// that fits (ERROR_FILENAME_EXCED_RANGE).  The folder's path is taken as
// realpath gives it, or with as_given as it is given (the quick way, for
// which that is the same: see quick_path).
static APIRET current_dir(const char *root, bool as_given, char *full, size_t *n)
{
    char cwd[host_max], real[host_max];
    if (!getcwd(cwd, sizeof cwd))
        return ERROR_FILENAME_EXCED_RANGE;
    const char *dir = cwd;
    if (root_length(root) > 0) {
        const char *base = !as_given && realpath(root, real) ? real : root;
        size_t r = root_length(base);
        dir = strncmp(cwd, base, r) == 0 && (cwd[r] == '/' || !cwd[r]) ? cwd + r : "";
    }
    if (strlen(dir) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    *n = append_components(full, 0, dir);
    return NO_ERROR;
}

// A name as the DOSCALLS reach it: the folder of its drive, open, and the
// path below it with "." and ".." resolved; a trailing "/" where the name
// ends in a separator, and "./" for the root.
struct place {
    int dir = -1;
    char rel[host_max];
    ~place()
    {
        if (dir >= 0)
            close(dir);
    }
};

// What an OS/2 path names, before the disk is asked: the folder of its
// drive in *root, and in rel (host_max bytes) the path below it as a place
// has it.  NO_ERROR, or the code that OS/2 gives for such a name.
// wild_last lets the last component hold wildcards.  OS/2 measures a name
// by the full path it makes of it: the drive, the current directory for a
// relative name, and the name's components, "." and ".." resolved; that
// path and its zero must fit CCHMAXPATH.  as_given is current_dir's.
// *here, unless here is null, is how much of rel is C:'s current directory
// and its "/" when the path starts there.
static APIRET path_text(PCSZ path, bool wild_last, bool as_given, const char **root_out,
                        char *rel, size_t *here = nullptr)
{
    if (!*path)
        return ERROR_INVALID_NAME;
    size_t given = strlen(path);
    if (given >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // Where the path starts: its drive's root, the current drive's for
    // "\...", C:'s current directory for a relative path (also "C:x"),
    // another drive's root for "D:x".
    char drive = drive_of(path);
    const char *rest = path + (drive ? 2 : 0);
    const char *root = drive_root(drive ? drive : 'C');
    if (!root)
        return ERROR_INVALID_DRIVE;
    char full[2 * CCHMAXPATH + 2];
    size_t n = 0;
    if (!is_sep(*rest) && (!drive || drive == 'C'))
        if (APIRET rc = current_dir(root, as_given, full, &n))
            return rc;
    if (here)
        *here = n;
    n = append_components(full, n, rest);
    if (2 + (n ? n : 1) + 1 > CCHMAXPATH)   // "C:", "\" at least, the zero
        return ERROR_FILENAME_EXCED_RANGE;
    size_t last = 0, start = 0;     // the last component; the current one
    for (size_t i = 0;; i++) {
        if (!rest[i] || is_sep(rest[i])) {
            if (i - start > name_max)
                return ERROR_FILENAME_EXCED_RANGE;
            if (!rest[i])
                break;
            start = last = i + 1;
        } else if (is_bad_char(rest[i])) {
            return ERROR_INVALID_NAME;
        }
    }
    for (size_t i = 0; rest[i]; i++)
        if (is_wild(rest[i]) && (i < last || !wild_last))
            return i < last ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;

    size_t r = 0;
    for (size_t i = n ? 1 : 0; i < n; i++)
        rel[r++] = full[i] == '\\' ? '/' : full[i];
    if (r == 0)
        rel[r++] = '.';
    if ((r == 1 && rel[0] == '.') || is_sep(path[given - 1]))
        rel[r++] = '/';
    rel[r] = 0;
    *root_out = root;
    return NO_ERROR;
}

// The place of an OS/2 path: NO_ERROR, or the code that OS/2 gives for such
// a name (path_text), or ERROR_INVALID_DRIVE for a drive whose folder
// cannot be opened.  wild_last lets the last component hold wildcards.
static APIRET host_path(PCSZ path, place *pl, bool wild_last)
{
    const char *root;
    if (APIRET rc = path_text(path, wild_last, false, &root, pl->rel))
        return rc;
    pl->dir = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (pl->dir < 0)
        return ERROR_INVALID_DRIVE;
    match_case(pl->dir, pl->rel);
    return NO_ERROR;
}

// The OS/2 form of the absolute POSIX path p in out (cap bytes), on the
// drive whose folder holds it most closely: NO_ERROR, or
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

// The folder of p ("." for a bare name) into dir (host_max bytes).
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

static bool parent_exists(const place *pl)
{
    char dir[host_max];
    parent_of(pl->rel, dir);
    int fd = beneath(pl->dir, dir, O_PATH | O_DIRECTORY);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The OS/2 code for a failed POSIX call on the place pl.  missing is the
// answer when the name itself does not exist in a folder that does.
static APIRET from_errno(int e, const place *pl, APIRET missing)
{
    switch (e) {
    case ENOENT:
        return pl && parent_exists(pl) ? missing : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
    case EXDEV:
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

// The OS/2 attributes of the file open as fd (an O_PATH handle too, whose
// extended attributes are read through its name in /proc).
static ULONG attributes(const struct stat *st, int fd)
{
    ULONG a = S_ISDIR(st->st_mode) ? (ULONG)FILE_DIRECTORY : 0;
    if (!(st->st_mode & S_IWUSR))
        a |= FILE_READONLY;
    char text[32];
    ssize_t n = fgetxattr(fd, dosattrib_name, text, sizeof text);
    if (n < 0 && errno == EBADF) {
        char p[32];
        snprintf(p, sizeof p, "/proc/self/fd/%d", fd);
        n = getxattr(p, dosattrib_name, text, sizeof text);
    }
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
// Only plain files are opened: a folder, and a pipe, socket or device node
// (none of which an OS/2 disk holds), are refused as access denied, and
// never waited on.
static int open_shared(const place *pl, int flags)
{
    for (;;) {
        int fd = beneath(pl->dir, pl->rel, flags | O_NONBLOCK | O_NOCTTY);
        struct stat st;
        if (fd < 0)
            return -1;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            int e = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
            close(fd);
            errno = e;
            return -1;
        }
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        int rc;
        do
            rc = flock(fd, LOCK_SH);
        while (rc != 0 && errno == EINTR);
        if (rc != 0 || fstat(fd, &st) != 0 || st.st_nlink > 0)
            return fd;
        close(fd);
    }
}

// Deletes the file at pl unless a handle of DosOpen has it open: NO_ERROR,
// ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED for a read-only file or
// anything but a plain file, or the code of the failure.
static APIRET unlink_unshared(const place *pl)
{
    char up[host_max];
    parent_of(pl->rel, up);
    const char *last = last_component(pl->rel);
    for (;;) {
        struct stat held, named;
        int fd = beneath(pl->dir, pl->rel, O_PATH);
        if (fd < 0)
            return from_errno(errno, pl, ERROR_FILE_NOT_FOUND);
        bool plain = fstat(fd, &held) == 0 && S_ISREG(held.st_mode);
        close(fd);
        if (!plain || !(held.st_mode & S_IWUSR))
            return ERROR_ACCESS_DENIED;
        fd = beneath(pl->dir, pl->rel, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            fd = beneath(pl->dir, pl->rel, O_WRONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return from_errno(errno, pl, ERROR_FILE_NOT_FOUND);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            return ERROR_SHARING_VIOLATION;
        }
        int dir = beneath(pl->dir, up, O_PATH | O_DIRECTORY);
        if (dir < 0) {
            APIRET rc = from_errno(errno, pl, ERROR_FILE_NOT_FOUND);
            close(fd);
            return rc;
        }
        // The name must still be the file locked: another process may
        // have put a file of its own in its place meanwhile.  (A symbolic
        // link is its own name: deleting it deletes the link.)
        if (fstat(fd, &held) == 0 && fstatat(dir, last, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISLNK(named.st_mode) &&
            (held.st_dev != named.st_dev || held.st_ino != named.st_ino)) {
            close(dir);
            close(fd);
            continue;
        }
        APIRET rc = unlinkat(dir, last, 0) == 0 ? NO_ERROR
                  : from_errno(errno, pl, ERROR_FILE_NOT_FOUND);
        close(dir);
        close(fd);
        return rc;
    }
}

// ---- the quick way to a plain file ----------------------------------------------

// The program looks each flag up and then deletes it: DosFindFirst,
// DosFindClose, DosDelete, a flag after another.  The general way opens
// the drive's folder for each call and walks the path below it again and
// again.  The quick way walks it once a call, as one Linux path
// (quick_path), and serves only a name that leads, as written, to a plain
// file through folders alone: on a drive whose folder is named by a plain
// absolute path (plain_root) it takes no link on the way
// (RESOLVE_NO_SYMLINKS), so that the path it walks is the real one and
// names what the general way reaches below the drive's folder; below the
// drive "/" a link leads where it leads on Linux, as it does the general
// way.  Anything else (a name not there as written, a link, a folder, a
// FIFO, a device, a refusal, a lock) goes the general way, which gives
// every answer.  Nothing is kept from one call to the next but the file
// that the last lookup found (found_file), and nothing is believed of it:
// the deletion that uses it looks the name up afresh.  Each call still
// takes C:'s current directory anew, as the general way does, for a name
// is measured by its full path.

// Whether a drive's folder is named by an absolute path without "." and
// ".." and without empty components: when no link lies on it either, it is
// the folder's real path, as realpath gives it.
static bool plain_root(const char *root)
{
    if (root[0] != '/')
        return false;
    size_t n = root_length(root);
    for (size_t i = 0; i < n;) {
        size_t k = i + 1;
        while (k < n && root[k] != '/')
            k++;
        size_t len = k - i - 1;
        if (len == 0 || (root[i + 1] == '.' && (len == 1 || (len == 2 && root[i + 2] == '.'))))
            return false;
        i = k;
    }
    return true;
}

// Whether the OS/2 path p holds a ".." component.
static bool climbs(const char *p)
{
    for (const char *s = p; *s; s++)
        if (s[0] == '.' && s[1] == '.' && (s == p || is_sep(s[-1]) || s[-1] == ':') &&
            (!s[2] || is_sep(s[2])))
            return true;
    return false;
}

// How the quick way reaches a name: its Linux path, opened from the
// current directory when it is relative (walk), and the resolution.
struct quick_place {
    char abs[host_max];     // the drive's folder and the place below it, joined
    const char *walk;       // abs, or its end below the current directory
    uint64_t resolve;
    bool whole_disk;        // the drive "/", on which every path lies
};

// The OS/2 name as the quick way reaches it, in q; false where only the
// general way may go.  C:'s current directory is placed against the drive
// folder's path as given, which an open that takes no link proves to be
// its real one.  On the drive "/", which holds every current directory, a
// name that starts in C:'s current directory and stays below it is walked
// from the process's current directory, whose path that call has just
// taken: the same walk, fewer folders.
static bool quick_path(PCSZ name, quick_place *q)
{
    const char *root;
    char rel[host_max];
    size_t here = 0;
    if (path_text(name, false, true, &root, rel, &here) != NO_ERROR || !plain_root(root) ||
        !*last_component(rel))
        return false;
    size_t r = root_length(root), n = strlen(rel);
    if (r + 1 + n >= host_max)
        return false;
    memcpy(q->abs, root, r);
    q->abs[r] = '/';
    memcpy(q->abs + r + 1, rel, n + 1);
    char drive = drive_of(name);
    bool below_here = r == 0 && (!drive || drive == 'C') && !is_sep(name[drive ? 2 : 0]) &&
                      !climbs(name);
    q->walk = below_here ? q->abs + 1 + here : q->abs;
    q->whole_disk = r == 0;
    q->resolve = r == 0 ? RESOLVE_NO_MAGICLINKS : RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return true;
}

// The plain file that the last lookup found the quick way, kept open (for
// reading, without a lock) for the DosDelete of the same name that follows,
// which locks it without opening it again; given back by that deletion or
// by the next lookup.  The program never sees its handle.
static struct {
    int fd = -1;
    dev_t dev;
    ino_t ino;
    char path[host_max];    // as quick_path gave it (abs)
} found_file;

static bool is_found_file(HFILE h)
{
    return found_file.fd >= 0 && h == (HFILE)found_file.fd;
}

static void forget_found()
{
    if (found_file.fd >= 0)
        close(found_file.fd);
    found_file.fd = -1;
}

// DosDelete's quick way, for the name of the file that the last lookup
// found: true when it deleted the file.  The file is locked as
// unlink_unshared locks it, and the name, looked up afresh, deleted only
// if it is still this very file, a plain one that may be written.  On a
// drive of its own folder the name's folder is opened afresh and held for
// the look and the unlink, which so stay on the drive; on the drive "/",
// on which every path lies, the name is walked again for each.  Whatever
// else it meets (the file open elsewhere, another file or none in its
// place, read-only, a folder that is gone) it gives the file back,
// unlocked, to the general way.
static bool quick_delete(PCSZ name)
{
    quick_place q;
    if (found_file.fd < 0 || !quick_path(name, &q) || strcmp(q.abs, found_file.path) != 0)
        return false;
    int dir = AT_FDCWD;
    const char *last = q.walk;
    if (!q.whole_disk) {
        char up[host_max];
        parent_of(q.walk, up);
        last = last_component(q.walk);
        dir = open_resolved(AT_FDCWD, up, O_PATH | O_DIRECTORY, q.resolve);
    }
    struct stat named;
    bool done = (dir >= 0 || dir == AT_FDCWD) && flock(found_file.fd, LOCK_EX | LOCK_NB) == 0 &&
                fstatat(dir, last, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(named.st_mode) && (named.st_mode & S_IWUSR) &&
                named.st_dev == found_file.dev && named.st_ino == found_file.ino &&
                unlinkat(dir, last, 0) == 0;
    if (dir >= 0)
        close(dir);
    forget_found();
    return done;
}

// ---- files ------------------------------------------------------------------

// The program opens a file only to read it, and only if it exists: DosOpen
// serves that, and refuses any other action or access as a mode it does
// not take.
static APIRET open_file(PCSZ name, PHFILE pHf, PULONG pulAction, ULONG fsOpenFlags,
                        ULONG fsOpenMode, PEAOP2 peaop2)
{
    ULONG access = fsOpenMode & 0x07, share = fsOpenMode & 0x70;
    if (peaop2 || fsOpenFlags != (OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW) ||
        access != OPEN_ACCESS_READONLY ||
        share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE)
        return ERROR_INVALID_PARAMETER;
    need(pHf, sizeof *pHf, true);
    need(pulAction, sizeof *pulAction, true);
    int flags = O_RDONLY | (fsOpenMode & OPEN_FLAGS_NOINHERIT ? O_CLOEXEC : 0);
    int fd, dev = device_of(name);
    if (dev >= 0) {
        fd = -1;
        if (devices[dev].keyboard)
            fd = fcntl(0, flags & O_CLOEXEC ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
        if (fd >= 0)
            mark_keyboard(fd, true);
        else
            fd = open("/dev/null", flags);
        if (fd < 0)
            return from_errno(errno, nullptr, ERROR_OPEN_FAILED);
    } else {
        place pl;
        if (APIRET rc = host_path(name, &pl, false))
            return rc;
        fd = open_shared(&pl, flags);
        if (fd < 0)
            return from_errno(errno, &pl, ERROR_OPEN_FAILED);
        if (!(flags & O_CLOEXEC))
            fcntl(fd, F_SETFD, 0);
    }
    put(pHf, (ULONG)fd);
    put(pulAction, FILE_EXISTED);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosOpen(PCSZ name, PHFILE pHf, PULONG pulAction, ULONG cbFile,
                                   ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode,
                                   PEAOP2 peaop2)
{
    trace_call("DosOpen");
    need_text(name);
    trace_text(name);
    trace_hex(cbFile, 8);
    trace_hex(ulAttribute, 8);
    trace_hex(fsOpenFlags, 4);
    trace_hex(fsOpenMode, 8);
    trace_hex((ULONG)(uintptr_t)peaop2, 8);
    trace_flush();
    APIRET rc = open_file(name, pHf, pulAction, fsOpenFlags, fsOpenMode, peaop2);
    trace_gives(rc, pHf);
    return rc;
}

extern "C" APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    trace_call("DosRead");
    trace_end();
    need(pcbActual, sizeof *pcbActual, true);
    need(pBuffer, cbRead, true);
    if (private_handle(hFile))
        return ERROR_INVALID_HANDLE;
    if (fault_read_fails((int)hFile))
        return ERROR_READ_FAULT;
    ssize_t n;
    do
        n = read((int)hFile, pBuffer, cbRead);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EBADF ? ERROR_INVALID_HANDLE
             : errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    put(pcbActual, (ULONG)n);
    return NO_ERROR;
}

// A full disk takes what fits and says how much, as OS/2's does; so does
// a file at its size limit, which OS/2 has no other answer for.  A pipe
// whose reader has gone is ERROR_BROKEN_PIPE.
extern "C" APIRET APIENTRY DosWrite(HFILE hFile, const void *pBuffer, ULONG cbWrite,
                                    PULONG pcbActual)
{
    trace_call("DosWrite");
    trace_end();
    need(pcbActual, sizeof *pcbActual, true);
    need(pBuffer, cbWrite, false);
    if (private_handle(hFile))
        return ERROR_INVALID_HANDLE;
    cbWrite = fault_write_room(cbWrite);
    ssize_t n = 0;
    if (cbWrite > 0) {
        do
            n = write((int)hFile, pBuffer, cbWrite);
        while (n < 0 && errno == EINTR);
    }
    if (n < 0) {
        if (errno != ENOSPC && errno != EFBIG && errno != EDQUOT)
            return errno == EBADF ? ERROR_INVALID_HANDLE
                 : errno == EPIPE ? ERROR_BROKEN_PIPE : ERROR_WRITE_FAULT;
        n = 0;
    }
    put(pcbActual, (ULONG)n);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosClose(HFILE hFile)
{
    trace_call("DosClose");
    trace_hex(hFile, 8);
    trace_end();
    if (private_handle(hFile))
        return ERROR_INVALID_HANDLE;
    if (close((int)hFile) != 0 && errno != EINTR)
        return ERROR_INVALID_HANDLE;
    mark_keyboard((int)hFile, false);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    trace_call("DosQueryHType");
    trace_end();
    need(pType, sizeof *pType, true);
    need(pAttr, sizeof *pAttr, true);
    struct stat st;
    if (private_handle(hFile) || fstat((int)hFile, &st) != 0)
        return ERROR_INVALID_HANDLE;
    bool keyboard = hFile < marked_max && keyboard_handle[hFile];
    put(pType, keyboard || S_ISCHR(st.st_mode) ? HANDTYPE_DEVICE
             : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? HANDTYPE_PIPE
             : HANDTYPE_FILE);
    put(pAttr, 0);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo,
                                            ULONG cbInfoBuf)
{
    trace_call("DosQueryFileInfo");
    trace_end();
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    need(pInfo, sizeof(FILESTATUS3), true);
    struct stat st;
    if (private_handle(hf) || fstat((int)hf, &st) != 0)
        return ERROR_INVALID_HANDLE;
    FILESTATUS3 r;
    fill_status(&r, &st, attributes(&st, (int)hf));
    memcpy(pInfo, &r, sizeof r);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosDelete(PCSZ name)
{
    trace_call("DosDelete");
    need_text(name);
    trace_text(name);
    trace_end();
    if (device_of(name) >= 0)
        return ERROR_ACCESS_DENIED;
    if (quick_delete(name))
        return NO_ERROR;
    place pl;
    if (APIRET rc = host_path(name, &pl, false))
        return rc;
    return unlink_unshared(&pl);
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

// DosFindFirst's quick way, for a name without wildcards: true when it
// answered in *rc, NO_ERROR with the file open in *fd and its Linux path
// in found, or ERROR_NO_MORE_FILES for a file that the search attribute
// does not list.  The file is opened for reading without waiting, which
// no plain file minds; what turns out to be no plain file is closed at
// once and left to the general way.
static bool quick_search(PCSZ pattern, ULONG search_attr, char *found, struct stat *st,
                         ULONG *attr, int *fd, APIRET *rc)
{
    quick_place q;
    if (!quick_path(pattern, &q))
        return false;
    strcpy(found, q.abs);
    *fd = open_resolved(AT_FDCWD, q.walk, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                        q.resolve);
    if (*fd < 0)
        return false;
    if (fstat(*fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(*fd);
        return false;
    }
    *attr = attributes(st, *fd);
    *rc = NO_ERROR;
    if (!listed(st, *attr, search_attr)) {
        close(*fd);
        *fd = -1;
        *rc = ERROR_NO_MORE_FILES;
    }
    return true;
}

// The first entry that matches: NO_ERROR with its path below the drive in
// found.
static APIRET search(const place *pl, ULONG search_attr, char *found, struct stat *st,
                     ULONG *attr)
{
    const char *p = pl->rel;
    const char *pat = last_component(p);
    bool wild = false;
    for (const char *s = pat; *s; s++)
        wild |= is_wild(*s);
    if (!wild) {                // looked up by its name alone
        int fd = beneath(pl->dir, p, O_PATH);
        if (fd < 0)
            return from_errno(errno, pl, ERROR_NO_MORE_FILES);
        bool ok = fstat(fd, st) == 0;
        if (ok)
            *attr = attributes(st, fd);
        close(fd);
        if (!ok || !*pat || !listed(st, *attr, search_attr))
            return ERROR_NO_MORE_FILES;
        strcpy(found, p);
        return NO_ERROR;
    }
    char dir[host_max];
    parent_of(p, dir);
    int dfd = beneath(pl->dir, dir, O_RDONLY | O_DIRECTORY);
    DIR *d = dfd >= 0 ? fdopendir(dfd) : nullptr;
    if (!d) {
        APIRET rc = from_errno(errno, nullptr, ERROR_PATH_NOT_FOUND);
        if (dfd >= 0)
            close(dfd);
        return rc;
    }
    APIRET rc = ERROR_NO_MORE_FILES;
    size_t dlen = (size_t)(pat - p);
    while (struct dirent *e = readdir(d)) {
        if (!matches(pat, e->d_name) || dlen + strlen(e->d_name) >= host_max)
            continue;
        memcpy(found, p, dlen);
        strcpy(found + dlen, e->d_name);
        int fd = beneath(pl->dir, found, O_PATH);
        if (fd < 0)
            continue;
        bool ok = fstat(fd, st) == 0;
        if (ok)
            *attr = attributes(st, fd);
        close(fd);
        if (ok && listed(st, *attr, search_attr)) {
            rc = NO_ERROR;
            break;
        }
    }
    closedir(d);
    return rc;
}

static APIRET find_first(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                         ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    need(phdir, sizeof *phdir, true);
    if (!pcFileNames || get(pcFileNames) == 0)
        return ERROR_INVALID_PARAMETER;
    need(pcFileNames, sizeof *pcFileNames, true);
    HDIR h = get(phdir);
    if (h == HDIR_CREATE) {
        for (h = first_created; h < first_created + search_slots && search_open[h]; h++)
            ;
        if (h == first_created + search_slots)
            return ERROR_NO_MORE_SEARCH_HANDLES;
    } else if (h != HDIR_SYSTEM && (h >= first_created + search_slots || !search_open[h])) {
        return ERROR_INVALID_HANDLE;
    }
    put(pcFileNames, 0);
    forget_found();
    if (device_of(pszFileSpec) >= 0)
        return ERROR_NO_MORE_FILES;     // devices are not on the disk
    place pl;
    char found[host_max];
    struct stat st;
    ULONG attr = 0;
    APIRET rc;
    int quick = -1;     // the file found the quick way, open
    if (!quick_search(pszFileSpec, flAttribute, found, &st, &attr, &quick, &rc)) {
        quick = -1;
        rc = host_path(pszFileSpec, &pl, true);
        if (rc == NO_ERROR)
            rc = search(&pl, flAttribute, found, &st, &attr);
    }
    if (rc != NO_ERROR)
        return rc;
    const char *name = last_component(found);
    size_t len = strlen(name), size = offsetof(FILEFINDBUF3, achName) + len + 1;
    if (cbBuf < size) {
        if (quick >= 0)
            close(quick);
        return ERROR_BUFFER_OVERFLOW;
    }
    need(pfindbuf, size, true);
    FILEFINDBUF3 r;
    r.oNextEntryOffset = 0;
    fill_status(&r, &st, attr);
    r.cchName = (UCHAR)len;
    memcpy(r.achName, name, len + 1);
    memcpy(pfindbuf, &r, size);
    search_open[h] = true;
    put(phdir, h);
    put(pcFileNames, 1);
    if (quick >= 0) {
        found_file.fd = quick;
        found_file.dev = st.st_dev;
        found_file.ino = st.st_ino;
        strcpy(found_file.path, found);
    }
    fault_after_find(quick >= 0 ? AT_FDCWD : pl.dir, found);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute,
                                        PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                                        ULONG ulInfoLevel)
{
    trace_call("DosFindFirst");
    need_text(pszFileSpec);
    trace_text(pszFileSpec);
    trace_hex(flAttribute, 4);
    trace_flush();
    APIRET rc = find_first(pszFileSpec, phdir, flAttribute, pfindbuf, cbBuf, pcFileNames,
                           ulInfoLevel);
    trace_gives(rc, phdir);
    return rc;
}

extern "C" APIRET APIENTRY DosFindClose(HDIR hDir)
{
    trace_call("DosFindClose");
    trace_hex(hDir, 8);
    trace_end();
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
    trace_call("DosQueryModuleName");
    trace_end();
    if (hmod != os2linux_module)
        return ERROR_INVALID_HANDLE;
    if (!module_path[0])
        return ERROR_GEN_FAILURE;
    need(pch, cbName, true);
    return os2_path(module_path, pch, cbName);
}

// A trace that could not be written all is the runner's failure, not the
// program's: the run ends with 125 and says so.
extern "C" void APIENTRY DosExit(ULONG, ULONG result)
{
    trace_call("DosExit");
    trace_end();
    if (trace_error)
        trace_fails(strerror(trace_error));
    _exit((int)(result & 0xFF));
}
