// BASE LIST: the DOS program that looks up and deletes every path of the
// file LIST (one path a line, CR LF or LF) with the system's own calls,
// INT 21h AH=4Eh (find first, attribute 0: plain files only) and AH=41h,
// and nothing else.  Its searches fill a 43-byte record of its own, made
// the disk transfer area once (AH=1Ah), as UNFLAG.COM's searches fill one
// of its own; that UNFLAG.COM sets its record before each search and the
// caller's back after (AH=2Fh, 1Ah), and asks for the current directory
// (AH=47h) to measure a path, is its own cost, not the system's.  Built
// as UNFLAG.COM is, with its entry (platform/dos/start.S), into
// bench/dos/BASE.COM of the build, and started the same way by the DOS
// runner under the same watcher, it is the baseline of what UNFLAG.COM
// adds to the system's cost of a flag.  A command tail holds 126
// characters, so the paths come in a file, read in blocks of 32 KB, as
// few reads as fit the segment.
// Exit status: 0 when every path was found and deleted, 1 otherwise, 125
// when LIST cannot be read whole or holds a line of more than 127 characters.
#include <cstdint>

namespace {

struct regs {
    uint16_t ax, bx, cx, dx;
};

// One INT 21h call; true when DOS set the carry flag.
bool dos(regs *r)
{
    bool carry;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx)
                     :
                     : "memory");
    return carry;
}

uint16_t offset_of(const void *p)
{
    return (uint16_t)(uintptr_t)p;
}

[[noreturn]] void quit(uint8_t status)
{
    regs r = {(uint16_t)(0x4C00 | status), 0, 0, 0};
    dos(&r);
    __builtin_unreachable();
}

// A byte of the program segment prefix, at offset 0 of the segment.
uint8_t psp_byte(uint16_t off)
{
    uint8_t v;
    __asm__ volatile("movb (%1), %0" : "=q"(v) : "r"((uint32_t)off));
    return v;
}

enum { block = 32 * 1024, path_max = 128 };
char buffer[block];
char path[path_max];
unsigned char record[43];

// Whether path was found and deleted.
bool find_and_delete()
{
    regs r = {0x4E00, 0, 0, offset_of(path)};
    if (dos(&r))
        return false;
    r = {0x4100, 0, 0, offset_of(path)};
    return !dos(&r);
}

} // namespace

extern "C" [[noreturn]] void dos_no_memory()
{
    quit(125);
}

// The list's name is the first word of the command tail.
extern "C" [[noreturn]] void dos_startup()
{
    uint16_t count = psp_byte(0x80), at = 0x81, end = (uint16_t)(0x81 + count);
    while (at < end && (psp_byte(at) == ' ' || psp_byte(at) == '\t'))
        at++;
    uint16_t len = 0;
    while (at < end && psp_byte(at) != ' ' && psp_byte(at) != '\t' && psp_byte(at) != '\r')
        path[len++] = (char)psp_byte(at++);
    path[len] = 0;
    regs r = {0x3D00, 0, 0, offset_of(path)};
    if (len == 0 || dos(&r))
        quit(125);
    uint16_t list = r.ax;
    r = {0x1A00, 0, 0, offset_of(record)};
    dos(&r);

    bool missed = false;
    len = 0;
    for (;;) {
        r = {0x3F00, list, block, offset_of(buffer)};
        if (dos(&r))
            quit(125);
        uint16_t got = r.ax;
        for (uint16_t i = 0; i < got; i++) {
            char c = buffer[i];
            if (c != '\r' && c != '\n') {
                if (len == path_max - 1)
                    quit(125);
                path[len++] = c;
            } else if (len > 0) {
                path[len] = 0;
                missed |= !find_and_delete();
                len = 0;
            }
        }
        if (got == 0)
            break;
    }
    if (len > 0) {
        path[len] = 0;
        missed |= !find_and_delete();
    }
    r = {0x3E00, list, 0, 0};
    dos(&r);
    quit(missed ? 1 : 0);
}
