// lx_loader PROGRAM.EXE [ARG...]: runs a 32-bit OS/2 program (LX) on
// Linux, its imports from DOSCALLS bound to the DOSCALLS on POSIX.  The ARGs
// joined by single spaces are the program's argument text; the program's
// exit status becomes ours.
//
// Everything in the file is checked against the file and against the rest
// before anything is mapped: a program that cannot be started gets one
// line on standard error, "PROGRAM.EXE: cannot start: <why>", and status
// 125, and none of its code runs.  Then each object is mapped at its base,
// its pages copied in and the rest zero, the fixups applied, and each
// object given its own protection.  The program starts as OS/2 starts an
// EXE: on the stack the header names, at the entry, with the module
// handle, 0, the environment block and the command-line block on the
// stack.  DosExit, and a return from the entry, end the process.
//
// DOSCALLS follow OS/2's 32-bit system convention (arguments on the stack
// right to left, the caller pops, the result in EAX, EBX ESI EDI EBP kept),
// which is i386 Linux's own but for the stack's alignment: the program keeps
// 4 bytes, Linux code expects 16.  The DOSCALLS are built for the loader
// with -mincoming-stack-boundary=2, so each one realigns the stack where
// the program calls in.
#include "os2linux/lx_format.h"
#include "os2linux/os2linux.h"
#include "os2linux/start_blocks.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *exe;         // the file, as named, for the messages

[[noreturn]] static void refuse(const char *fmt, ...)
{
    char why[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(why, sizeof why, fmt, ap);
    va_end(ap);
    cannot_start(exe, why);
}

// ---- the file -----------------------------------------------------------------

enum : uint32_t { file_limit = 64u << 20 };

static uint8_t *file;
static uint32_t file_size;

static void read_file()
{
    int fd = open(exe, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        refuse("%s", strerror(errno));
    if (!S_ISREG(st.st_mode))
        refuse("not a file");
    if (st.st_size > (off_t)file_limit)
        refuse("the file is larger than %u bytes", file_limit);
    file_size = (uint32_t)st.st_size;
    file = (uint8_t *)malloc(file_size + 1);
    if (!file)
        refuse("no memory for the file");
    for (uint32_t got = 0; got < file_size;) {
        ssize_t n = read(fd, file + got, file_size - got);
        if (n <= 0)
            refuse("the file cannot be read");
        got += (uint32_t)n;
    }
    close(fd);
}

// Whether len bytes at off lie in the file.
static bool in_file(uint64_t off, uint64_t len)
{
    return off <= file_size && len <= file_size - off;
}

// Refuses unless they do; what names the bytes.
static void need(uint64_t off, uint64_t len, const char *what)
{
    if (!in_file(off, len))
        refuse("%s lies outside the file", what);
}

static uint32_t get(uint32_t off, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | file[off + i];
    return v;
}

// ---- the module -----------------------------------------------------------------

static uint32_t lx;                      // file offset of the LX header
static uint32_t field(uint32_t at) { return get(lx + at, 4); }

struct object {
    uint32_t size, base, flags, first_page, pages;
};
static object objects[lx_max_objects];
static uint32_t object_count, page_count;

static uint32_t round_page(uint32_t n)
{
    return (n + lx_page - 1) & ~(lx_page - 1);
}

static void read_header()
{
    if (file_size >= 2 && file[0] == 'M' && file[1] == 'Z') {
        need(0, mz_lfanew + 4, "the DOS header");
        lx = get(mz_lfanew, 4);
    } else if (file_size < 2 || file[0] != 'L' || file[1] != 'X') {
        refuse("no MZ or LX signature at the start");
    }
    need(lx, lx_header_size, "the LX header");
    if (file[lx] != 'L' || file[lx + 1] != 'X')
        refuse("no LX signature at offset %#x", lx);
    if (file[lx + lx_byte_order] || file[lx + lx_word_order])
        refuse("the module is not little-endian");
    if (field(lx_level))
        refuse("format level %u is not 0", field(lx_level));
    uint32_t cpu = get(lx + lx_cpu, 2), os = get(lx + lx_os, 2);
    if (cpu < cpu_386 || cpu > cpu_586)
        refuse("CPU type %u is not an 80386 or later", cpu);
    if (os != os_os2)
        refuse("operating system %u is not OS/2", os);
    uint32_t flags = field(lx_flags);
    if (flags & mod_not_loadable)
        refuse("the linker marked the module not loadable");
    if (flags & mod_type_mask)
        refuse("the module is not a program (type %#x)", flags & mod_type_mask);
    if (field(lx_page_size) != lx_page)
        refuse("page size %u is not %u", field(lx_page_size), lx_page);
    if (field(lx_page_shift) > 15)
        refuse("page shift %u is too large", field(lx_page_shift));
    page_count = field(lx_pages);
}

static void read_objects()
{
    object_count = field(lx_object_count);
    if (object_count == 0 || object_count > lx_max_objects)
        refuse("%u objects", object_count);
    uint32_t table = lx + field(lx_object_table);
    need(table, (uint64_t)object_count * lx_object_entry, "the object table");
    for (uint32_t i = 0; i < object_count; i++) {
        uint32_t at = table + i * lx_object_entry;
        object &o = objects[i];
        o = {get(at, 4), get(at + 4, 4), get(at + 8, 4), get(at + 12, 4), get(at + 16, 4)};
        uint32_t n = i + 1;
        if (o.size == 0 || o.size > arena_end - arena_start)
            refuse("object %u of %#x bytes is too large to map", n, o.size);
        if (o.base % lx_page || o.base < arena_start || o.base > arena_end - o.size)
            refuse("object %u at %#x does not lie in %#x to %#x", n, o.base,
                   arena_start, arena_end);
        if (!(o.flags & obj_big))
            refuse("object %u is a 16-bit object", n);
        if (o.pages && (o.first_page == 0 || o.first_page - 1 > page_count ||
                        o.pages > page_count - (o.first_page - 1)))
            refuse("object %u's pages %u to %u lie beyond the module's %u pages", n,
                   o.first_page, o.first_page + o.pages - 1, page_count);
        if ((uint64_t)o.pages * lx_page > round_page(o.size))
            refuse("object %u has more pages than its size", n);
        for (uint32_t k = 0; k < i; k++)
            if (o.base < objects[k].base + round_page(objects[k].size) &&
                objects[k].base < o.base + round_page(o.size))
                refuse("objects %u and %u overlap", k + 1, n);
    }
}

// The object whose memory holds size bytes at offset off of object n
// (1-based), or refuses with what.
static const object &object_at(uint32_t n, uint32_t off, uint32_t size, const char *what)
{
    if (n == 0 || n > object_count)
        refuse("%s names object %u, which does not exist", what, n);
    const object &o = objects[n - 1];
    if (off > o.size || size > o.size - off)
        refuse("%s lies outside its object", what);
    return o;
}

static void check_start()
{
    const object &code = object_at(field(lx_eip_object), field(lx_eip), 1, "the entry");
    if (!(code.flags & obj_exec))
        refuse("the entry lies in an object that is not code");
    // The stack grows down from ESP, which may be the object's very end.
    if (field(lx_esp) == 0)
        refuse("the stack lies outside its object");
    const object &stack = object_at(field(lx_esp_object), field(lx_esp) - 1, 1, "the stack");
    if (!(stack.flags & obj_write))
        refuse("the stack lies in an object that cannot be written");
}

// The page map entry of logical page p (0-based).
static uint32_t page_entry(uint32_t p)
{
    return lx + field(lx_page_map) + p * lx_page_entry;
}

// Where in the file the bytes of the page whose map entry is at lie.
static uint64_t page_data(uint32_t at)
{
    return field(lx_data_pages) + ((uint64_t)get(at, 4) << field(lx_page_shift));
}

static void check_pages()
{
    need(lx + field(lx_page_map), (uint64_t)page_count * lx_page_entry, "the object page map");
    for (uint32_t p = 0; p < page_count; p++) {
        uint32_t at = page_entry(p);
        uint32_t size = get(at + 4, 2), kind = get(at + 6, 2);
        if (kind == page_zeroed)
            continue;
        if (kind != page_legal)
            refuse("page %u is of kind %u, which the loader does not know", p + 1, kind);
        if (size > lx_page)
            refuse("page %u holds %u bytes", p + 1, size);
        if (!in_file(page_data(at), size))
            refuse("page %u lies outside the file", p + 1);
    }
}

// ---- imports -------------------------------------------------------------------

// What the loader provides, by ordinal.
static const struct {
    uint32_t ordinal;
    void *entry;
} provided[] = {
#define PROVIDE(name, ordinal) {ordinal, (void *)&name},
    DOSCALLS_ORDINALS(PROVIDE)
#undef PROVIDE
};

static void *provided_entry(uint32_t ordinal)
{
    for (const auto &p : provided)
        if (p.ordinal == ordinal)
            return p.entry;
    return nullptr;
}

static void check_imports()
{
    uint32_t n = field(lx_import_count), at = lx + field(lx_import_modules);
    for (uint32_t i = 0; i < n; i++) {
        need(at, 1, "the import module table");
        uint32_t len = file[at];
        need(at + 1, len, "the import module table");
        const char *name = (const char *)file + at + 1;
        if (len != 8 || strncasecmp(name, "DOSCALLS", 8) != 0)
            refuse("it imports from %.*s, not DOSCALLS", (int)len, name);
        at += 1 + len;
    }
}

// ---- fixups ---------------------------------------------------------------------

// The object and the address in memory of logical page p (0-based).
static const object *page_object(uint32_t p, uint32_t *addr)
{
    for (uint32_t i = 0; i < object_count; i++) {
        const object &o = objects[i];
        if (o.pages && p >= o.first_page - 1 && p - (o.first_page - 1) < o.pages) {
            *addr = o.base + (p - (o.first_page - 1)) * lx_page;
            return &o;
        }
    }
    return nullptr;
}

// Walks the fixup records of every page: checks each one and, with apply,
// writes it into the mapped objects.
static void walk_fixups(bool apply)
{
    uint32_t table = lx + field(lx_fixup_pages), records = lx + field(lx_fixup_records);
    need(table, ((uint64_t)page_count + 1) * 4, "the fixup page table");
    for (uint32_t p = 0; p < page_count; p++) {
        uint32_t from = get(table + p * 4, 4), to = get(table + p * 4 + 4, 4);
        if (from > to)
            refuse("the fixup page table is out of order at page %u", p + 1);
        if (from == to)
            continue;
        need((uint64_t)records + from, to - from, "the fixup record table");
        uint32_t page;
        const object *o = page_object(p, &page);
        if (!o)
            refuse("page %u has fixups but belongs to no object", p + 1);
        uint32_t at = records + from, end = records + to;
        while (at < end) {
            // Takes the next size bytes of the record, if the page has them.
            auto take = [&](int size) {
                if (end - at < (uint32_t)size)
                    refuse("the fixup records of page %u are cut short", p + 1);
                uint32_t v = get(at, size);
                at += size;
                return v;
            };
            uint32_t src = take(1), flags = take(1);
            int32_t srcoff = (int16_t)take(2);
            if ((src & ~src_type_mask) || (src != src_off32 && src != src_self32))
                refuse("page %u has a fixup of source type %#x, which the loader "
                       "does not know", p + 1, src);
            if (flags & ~tgt_known)
                refuse("page %u has a fixup with target flags %#x, which the loader "
                       "does not know", p + 1, flags);
            uint32_t target;
            uint32_t kind = flags & tgt_type_mask;
            if (kind == tgt_internal && !(flags & (tgt_additive | tgt_add32 | tgt_ord8))) {
                uint32_t obj = take(1);
                uint32_t off = take(flags & tgt_off32 ? 4 : 2);
                target = object_at(obj, off, 0, "a fixup's target").base + off;
            } else if (kind == tgt_ordinal) {
                uint32_t module = take(1);
                uint32_t ordinal = take(flags & tgt_ord8 ? 1 : flags & tgt_off32 ? 4 : 2);
                uint32_t add = flags & tgt_additive ? take(flags & tgt_add32 ? 4 : 2) : 0;
                if (module == 0 || module > field(lx_import_count))
                    refuse("a fixup names import module %u, which is not in the table",
                           module);
                void *entry = provided_entry(ordinal);
                if (!entry)
                    refuse("DOSCALLS ordinal %u is not provided", ordinal);
                target = (uint32_t)(uintptr_t)entry + add;
            } else {
                refuse("page %u has a fixup with target flags %#x, which the loader "
                       "does not know", p + 1, flags);
            }
            uint32_t where = page + (uint32_t)srcoff;
            if ((int64_t)page + srcoff < o->base ||
                (uint64_t)where + 4 > (uint64_t)o->base + round_page(o->size))
                refuse("a fixup of page %u lies outside its object", p + 1);
            if (apply) {
                uint32_t value = src == src_self32 ? target - (where + 4) : target;
                memcpy((void *)(uintptr_t)where, &value, 4);
            }
        }
    }
}

// ---- loading and starting -----------------------------------------------------

static void map_objects()
{
    for (uint32_t i = 0; i < object_count; i++) {
        const object &o = objects[i];
        void *want = (void *)(uintptr_t)o.base;
        void *got = mmap(want, round_page(o.size), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (got != want)
            refuse("object %u cannot be mapped at %#x: %s", i + 1, o.base,
                   got == MAP_FAILED ? strerror(errno) : "the place is taken");
        for (uint32_t k = 0; k < o.pages; k++) {
            uint32_t at = page_entry(o.first_page - 1 + k);
            if (get(at + 6, 2) != page_legal)
                continue;
            memcpy((char *)got + k * lx_page, file + page_data(at), get(at + 4, 2));
        }
    }
}

static void protect_objects()
{
    for (uint32_t i = 0; i < object_count; i++) {
        const object &o = objects[i];
        int prot = (o.flags & obj_read ? PROT_READ : 0) | (o.flags & obj_write ? PROT_WRITE : 0) |
                   (o.flags & obj_exec ? PROT_EXEC : 0);
        if (mprotect((void *)(uintptr_t)o.base, round_page(o.size), prot) != 0)
            refuse("object %u cannot be protected: %s", i + 1, strerror(errno));
    }
}

// Enters the program at eip with esp as its stack, as OS/2 calls an EXE's
// entry: entry(module, 0, environment, command line).  A return from it
// ends the process with the value it returned.
extern "C" [[noreturn]] void lx_enter(uint32_t eip, uint32_t esp, uint32_t module,
                                      const char *env, const char *cmd);
asm(R"(
        .text
        .globl  lx_enter
        .type   lx_enter, @function
lx_enter:
        movl    4(%esp), %eax
        movl    8(%esp), %ecx
        movl    12(%esp), %edx
        movl    16(%esp), %esi
        movl    20(%esp), %edi
        movl    %ecx, %esp
        pushl   %edi
        pushl   %esi
        pushl   $0
        pushl   %edx
        xorl    %ebp, %ebp
        call    *%eax
        pushl   %eax
        pushl   $1
        call    DosExit
)");

int main(int argc, char **argv)
{
    if (argc < 2) {
        static const char usage[] = "usage: lx_loader PROGRAM.EXE [ARG...]\n";
        (void)!write(2, usage, sizeof usage - 1);
        return 125;
    }
    exe = argv[1];
    read_file();
    read_header();
    read_objects();
    check_start();
    check_pages();
    check_imports();
    walk_fixups(false);
    if (const char *what = make_start_blocks(exe, argv + 2, argc - 2))
        refuse("%s", what);
    os2linux_set_module(exe);

    map_objects();
    walk_fixups(true);
    protect_objects();
    const object &stack = objects[field(lx_esp_object) - 1];
    lx_enter(objects[field(lx_eip_object) - 1].base + field(lx_eip),
             stack.base + field(lx_esp), os2linux_module, env_block, cmd_block);
}
