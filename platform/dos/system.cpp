// The DOS system layer (system.h): files, console, environment and exit,
// each one or a few INT 21h calls.
#include "platform/system.h"
#include "platform/dos/names.h"
#include "platform/dos/open_failure.h"
#include "platform/dos/dos.h"

bool dos_call(dos_regs *r)
{
    bool carry;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx)
                     :
                     : "memory");
    return carry;
}

uint16_t dos_segment()
{
    uint16_t seg;
    __asm__("mov %%cs, %0" : "=r"(seg));
    return seg;
}

// FS is free: the compiled code uses none but CS, DS, ES and SS.
uint8_t far_byte(uint16_t seg, uint16_t off)
{
    uint8_t v;
    __asm__ volatile("mov %w1, %%fs\n\tmovb %%fs:(%2), %0"
                     : "=q"(v)
                     : "r"(seg), "r"((uint32_t)off));
    return v;
}

uint16_t far_word(uint16_t seg, uint16_t off)
{
    return (uint16_t)(far_byte(seg, off) | far_byte(seg, (uint16_t)(off + 1)) << 8);
}

// A DOS error code as the common code sees it: the critical-error entry's
// 0xFFFF becomes -1, which no table knows.
static int dos_error(uint16_t ax)
{
    return (int)(int16_t)ax;
}

// ---- files ----------------------------------------------------------------

// Three calls, as the C run time's open makes them, although only the
// open's result counts: the attributes play no part in opening for reading,
// and reading is the same from a device as from a disk file.  They stay so
// that DOS sees the file access that the program has always made.
int sys_open_read(const char *path, uintptr_t *h)
{
    dos_regs r = {0x4300, 0, 0, near_offset(path)};
    dos_call(&r);
    r = {0x3D00, 0, 0, near_offset(path)};
    if (dos_call(&r))
        return dos_error(r.ax);
    *h = r.ax;
    dos_regs d = {0x4400, r.ax, 0, 0};
    dos_call(&d);
    return 0;
}

int sys_read(uintptr_t h, char *buf, tint n, tint *got)
{
    dos_regs r = {0x3F00, (uint16_t)h, (uint16_t)n, near_offset(buf)};
    if (dos_call(&r))
        return dos_error(r.ax);
    *got = (tint)r.ax;
    return 0;
}

int sys_close(uintptr_t h)
{
    dos_regs r = {0x3E00, (uint16_t)h, 0, 0};
    return dos_call(&r) ? dos_error(r.ax) : 0;
}

int sys_file_time(uintptr_t h, packed_time *t)
{
    dos_regs r = {0x5700, (uint16_t)h, 0, 0};
    if (dos_call(&r))
        return dos_error(r.ax);
    *t = (packed_time)r.dx << 16 | r.cx;
    return 0;
}

// The disk transfer area, where find-first leaves its search record.  It
// may lie in another segment, so it is kept and set again as a far address.
static uint32_t get_dta()
{
    uint16_t seg, off;
    __asm__ volatile("pushw %%es\n\tmovb $0x2f, %%ah\n\tint $0x21\n\tmov %%es, %0\n\tpopw %%es"
                     : "=r"(seg), "=b"(off)
                     :
                     : "ax", "memory");
    return (uint32_t)seg << 16 | off;
}

static void set_dta(uint32_t dta)
{
    __asm__ volatile("pushw %%ds\n\tmov %w1, %%ds\n\tmovb $0x1a, %%ah\n\tint $0x21\n\tpopw %%ds"
                     :
                     : "d"((uint16_t)dta), "r"((uint16_t)(dta >> 16))
                     : "ax", "memory");
}

// MS-DOS holds a path in 80 bytes, the closing zero among them: both the
// path as given and the full path that it makes of it (the drive, a
// backslash, the directories and the name, "." and ".." resolved, for a
// relative path below the drive's current directory) have at most 79
// characters, or it cannot name the file.  DOSBox finds some of those
// that MS-DOS cannot; they are refused here on every DOS alike.
enum { dos_full_path_max = 79 };

static bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// The current directory of drive (1 for A:, 0 for the current drive), as
// DOS gives it: without the drive and the first backslash, at most 63
// characters and the zero.  False for a drive that is not there.
static bool current_directory(uint8_t drive, char (&dir)[64])
{
    uint16_t ax = 0x4700;
    bool carry;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(carry), "+a"(ax)
                     : "d"((uint16_t)drive), "S"(near_offset(dir))
                     : "memory");
    return !carry;
}

// The full path as it is built up: its length, and the length of each
// directory in it with its backslash, for "..".  A path of 255 characters
// and a current directory of 63 have at most 160 components between them.
struct full_path {
    tint length;
    tint levels;
    uint16_t lengths[160];
};

// Adds the components of s: each as a backslash and its name, "." left
// out, ".." taking the last one back (none at the root).
static void add_components(full_path *f, const char *s)
{
    while (*s) {
        while (is_separator(*s))
            s++;
        tint len = 0;
        while (s[len] && !is_separator(s[len]))
            len++;
        if (len == 2 && s[0] == '.' && s[1] == '.') {
            if (f->levels > 0)
                f->length -= f->lengths[--f->levels];
        } else if (len > 0 && !(len == 1 && s[0] == '.')) {
            f->lengths[f->levels++] = (uint16_t)(len + 1);
            f->length += len + 1;
        }
        s += len;
    }
}

// Whether MS-DOS can name path by its full path.
static bool full_path_fits(const char *path)
{
    tint given = 0;
    while (path[given])
        if (++given > dos_full_path_max)
            return false;
    uint8_t drive = 0;
    const char *rest = path;
    if (path[0] && path[1] == ':') {
        drive = (uint8_t)((path[0] | 0x20) - 'a' + 1);
        rest = path + 2;
    }
    full_path f = {2, 0, {}};                   // "C:"
    if (!is_separator(*rest)) {
        char dir[64];
        if (!current_directory(drive, dir))
            return true;                        // DOS finds nothing there
        add_components(&f, dir);
    }
    add_components(&f, rest);
    return (f.levels ? f.length : f.length + 1) <= dos_full_path_max;
}

// The program's names must stay as they are, and MS-DOS must hold the
// whole path (DOSBox would find some that MS-DOS cannot).
bool flag_path_fits(const char *path, size_t own)
{
    return dos_extensions_fit(path + own) && full_path_fits(path);
}

// Search attribute 0: DOS itself passes over hidden and system files,
// directories and volume labels.
int find_plain_file(const char *path, packed_time *t)
{
    unsigned char record[43];
    uint32_t kept = get_dta();
    set_dta((uint32_t)dos_segment() << 16 | near_offset(record));
    dos_regs r = {0x4E00, 0, 0, near_offset(path)};
    bool failed = dos_call(&r);
    set_dta(kept);
    if (failed)
        return not_found;
    *t = (packed_time)(record[25] << 8 | record[24]) << 16 | (uint16_t)(record[23] << 8 | record[22]);
    return found;
}

int remove_file(const char *path)
{
    dos_regs r = {0x4100, 0, 0, near_offset(path)};
    return dos_call(&r) ? dos_error(r.ax) : 0;
}

int sys_open_failure(int code)
{
    return dos_open_failure(code);
}

// The program's critical-error entry (critical.S).
extern "C" char dos_critical_entry[];

// Setting an interrupt vector cannot fail: there is no result to look at.
void fail_critical_errors()
{
    dos_regs r = {0x2524, 0, 0, near_offset(dos_critical_entry)};
    dos_call(&r);
}

// ---- console and exit -----------------------------------------------------

bool sys_stdout_is_device()
{
    dos_regs r = {0x4400, 1, 0, 0};
    return !dos_call(&r) && (r.dx & 0x80);
}

// A failed or short write is not reported: there is nowhere to report it.
void sys_write(int stream, const char *bytes, tint count)
{
    dos_regs r = {0x4000, (uint16_t)stream, (uint16_t)count, near_offset(bytes)};
    dos_call(&r);
}

void sys_exit(tint status)
{
    dos_regs r = {(uint16_t)(0x4C00 | (status & 0xFF)), 0, 0, 0};
    dos_call(&r);
    __builtin_unreachable();
}

// ---- environment ----------------------------------------------------------

uint16_t env_segment()
{
    return far_word(dos_segment(), psp_env);
}

uint16_t env_end(uint16_t env)
{
    for (uint16_t i = 0; i < env_limit; i++)
        if (far_byte(env, i) == 0 && (i == 0 || far_byte(env, (uint16_t)(i - 1)) == 0))
            return i;
    return env_limit;
}

// A value is copied up to its first 255 characters, like a path: no TZ
// rule comes near that, and a line typed to COMMAND.COM, SET included, holds
// at most 127.  A longer value is cut, and the cut text is what TZ means.
enum { env_buf_size = 256 };
static char env_buf[env_buf_size];

const char *env_value(const char *name)
{
    uint16_t env = env_segment();
    if (env == 0)
        return nullptr;
    uint16_t i = 0;
    while (far_byte(env, i) != 0) {
        uint16_t j = 0;
        while (name[j] && far_byte(env, (uint16_t)(i + j)) == (uint8_t)name[j])
            j++;
        i = (uint16_t)(i + j);
        if (!name[j] && far_byte(env, i) == '=') {
            uint16_t n = 0;
            for (i++; n < env_buf_size - 1 && far_byte(env, i) != 0; i++)
                env_buf[n++] = (char)far_byte(env, i);
            env_buf[n] = 0;
            return env_buf;
        }
        while (far_byte(env, i) != 0)
            i++;
        i++;
    }
    return nullptr;
}

bool system_dst_default()
{
    return true;
}
