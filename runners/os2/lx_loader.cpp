// lx_loader PROGRAM.EXE [ARG...]: runs a 32-bit OS/2 program (LX) on
// Linux, its imports from DOSCALLS bound to the DOSCALLS on POSIX.  The ARGs
// joined by single spaces are the program's argument text; the program's
// exit status becomes ours.
//
// Everything in the file is checked against the file and against the rest
// before anything is mapped, every offset and size in 64 bits: a program
// that cannot be started gets one line on standard error,
// "PROGRAM.EXE: cannot start: <why>", and status 125, and none of its code
// runs.  Then each object is mapped at its base, its pages copied in and
// the rest zero, the fixups applied, and each object given its own
// protection.  The program starts as OS/2 starts an EXE: on the stack the
// header names (its object's top where the header says 0), at the entry,
// with the module handle, 0, the environment block and the command-line
// block on the stack, every general register 0, FS the thread information
// block and GS 0; a program that lies on no drive gets one for its folder.
// DosExit, and a return from the entry, end the process.
//
// Read and ignored, as only a linker, a debugger or a library's loader
// needs them: the module version, the sizes and checksums of the loader
// and fixup sections, the per-page checksums, the preload counts, the
// resource, resident and non-resident name, entry and module directive
// tables, the auto data object, the heap and stack sizes, the instance
// counts and the debug information.  The import procedure name table is
// held to its empty first entry only: imports by name are refused.
//
// The program calls a DOSCALL through a gate of the loader's, one for
// each ordinal: OS/2's 32-bit system convention (arguments on the stack
// right to left, the caller pops, the result in EAX, EBX ESI EDI EBP kept)
// is i386 Linux's own, but OS/2 runs the call on a stack of the system's.
// So does the gate: it copies the arguments onto the loader's stack,
// aligned to 16 bytes as Linux code expects, makes the call there and
// returns to the program on its own stack, which holds nothing but the
// program's return address.
//
// A trap in the program (a fault of the processor) ends it as OS/2 ends
// it, with a line on standard error, "PROGRAM.EXE: trap 000E at
// 0001:00000123", the processor's trap number and where it happened (an
// object and the offset in it, or a plain address outside the program's
// objects), and status 126, apart from UNFLAG2's 0 to 6 and the 125 of a
// refusal.  A Linux system call of the program's own is such a trap.
#include "runners/os2/lx_format.h"
#include "runners/os2/os2linux.h"
#include "runners/os2/start_blocks.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <asm/ldt.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif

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

// The value of size bytes at off, which the caller has held to the file.
static uint32_t get(uint64_t off, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | file[off + i];
    return v;
}

// ---- the module -----------------------------------------------------------------

static uint32_t lx;                      // file offset of the LX header
static uint32_t field(uint32_t at) { return get(lx + at, 4); }

// Where in the file the table whose offset from the LX header is in the
// header field at lies: 64 bits, so that no offset wraps back into the file.
static uint64_t table(uint32_t at) { return (uint64_t)lx + field(at); }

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
        // Only a relocation table at 40h says that a new-format header
        // follows; with any other the file is a DOS program.
        if (get(mz_lfarlc, 2) != mz_new_format)
            refuse("the DOS header's relocation table at %#x makes it a DOS program",
                   get(mz_lfarlc, 2));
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
    if (uint32_t bad = flags & (mod_library_init | mod_library_term))
        refuse("module flag %#x is not valid for a program", bad & -bad);
    if (uint32_t bad = flags & ~mod_defined)
        refuse("module flag %#x is reserved", bad & -bad);
    if (field(lx_page_size) != lx_page)
        refuse("page size %u is not %u", field(lx_page_size), lx_page);
    if (field(lx_page_shift) > 15)
        refuse("page shift %u is too large", field(lx_page_shift));
    if (field(lx_iter_pages) && field(lx_iter_pages) != field(lx_data_pages))
        refuse("the iterated pages do not lie with the data pages");
    page_count = field(lx_pages);
}

static void read_objects()
{
    object_count = field(lx_object_count);
    if (object_count == 0 || object_count > lx_max_objects)
        refuse("%u objects", object_count);
    uint64_t at = table(lx_object_table);
    need(at, (uint64_t)object_count * lx_object_entry, "the object table");
    for (uint32_t i = 0; i < object_count; i++, at += lx_object_entry) {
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
        if (o.flags & obj_resident_mask)
            refuse("object %u is resident, which only a device driver's can be", n);
        if (uint32_t bad = o.flags & ~obj_defined)
            refuse("object %u's flag %#x is reserved", n, bad & -bad);
        if (o.flags & obj_iopl)
            refuse("object %u's flag %#x is for 16:16 alias objects only", n, obj_iopl);
        if (get(at + lx_object_reserved, 4))
            refuse("object %u's reserved field is not 0", n);
        if (o.pages && (o.first_page == 0 || o.first_page - 1 > page_count ||
                        o.pages > page_count - (o.first_page - 1)))
            refuse("object %u's pages %u to %u lie beyond the module's %u pages", n,
                   o.first_page, o.first_page + o.pages - 1, page_count);
        if ((uint64_t)o.pages * lx_page > round_page(o.size))
            refuse("object %u has more pages than its size", n);
        for (uint32_t k = 0; k < i; k++) {
            const object &other = objects[k];
            if (o.base < other.base + round_page(other.size) &&
                other.base < o.base + round_page(o.size))
                refuse("objects %u and %u overlap", k + 1, n);
            if (o.pages && other.pages && o.first_page < other.first_page + other.pages &&
                other.first_page < o.first_page + o.pages)
                refuse("objects %u and %u claim the same pages", k + 1, n);
            // The object table is in the order of the objects' pages.
            if (o.pages && other.pages && o.first_page < other.first_page)
                refuse("objects %u and %u are not in the order of their pages", k + 1, n);
        }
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

// What OS/2 puts on the stack below the header's ESP at the start: the
// return address, the module handle, 0, the environment and the command
// line.
enum : uint32_t { start_frame = 5 * 4 };

static uint32_t start_eip, start_esp, start_stack, start_stack_end;

static void check_start()
{
    const object &code = object_at(field(lx_eip_object), field(lx_eip), 1, "the entry");
    if (!(code.flags & obj_exec))
        refuse("the entry lies in an object that is not code");
    start_eip = code.base + field(lx_eip);

    // The stack grows down from ESP, which may be the object's very end;
    // 0 stands for that end.
    const object &stack = object_at(field(lx_esp_object), 0, 0, "the stack");
    uint32_t esp = field(lx_esp) ? field(lx_esp) : stack.size;
    if (esp > stack.size)
        refuse("the stack lies outside its object");
    if (!(stack.flags & obj_write))
        refuse("the stack lies in an object that cannot be written");
    if (esp < start_frame)
        refuse("the start frame does not fit the stack");
    start_esp = stack.base + esp;
    start_stack = stack.base;
    start_stack_end = stack.base + stack.size;
}

// The page map entry of logical page p (0-based).
static uint64_t page_entry(uint32_t p)
{
    return table(lx_page_map) + (uint64_t)p * lx_page_entry;
}

// Where in the file the bytes of the page whose map entry is at lie.
static uint64_t page_data(uint64_t at)
{
    return field(lx_data_pages) + ((uint64_t)get(at, 4) << field(lx_page_shift));
}

static void check_pages()
{
    need(table(lx_page_map), (uint64_t)page_count * lx_page_entry, "the object page map");
    for (uint32_t p = 0; p < page_count; p++) {
        uint64_t at = page_entry(p);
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

// The DOSCALLS run on a stack of the loader's, 256 KB at 1 GB with an
// inaccessible page below it: above the program's arena, and above the
// shadow memory that the address sanitizer keeps for i386 (512 MB to
// 1 GB).  Its place is fixed, so that the gates of a position-independent
// loader can name it without a relocation.  Its top eight words keep the
// state of the program while a DOSCALL runs and what the loader puts back
// for it; the calls' frames begin below them.  The page above its top
// holds the vDSO's entry, through which the loader makes its quick Linux
// calls (loader_linux_call), and is read-only once the entry is written:
// a program that could write it could make the loader hand its token to
// code of the program's.
#define SYSTEM_STACK_TOP 0x40041000
#define AS_TEXT(x) #x
#define TEXT_OF(x) AS_TEXT(x)
enum : uint32_t {
    system_stack_top = SYSTEM_STACK_TOP,
    system_stack_size = 256 << 10,
    system_stack_guard = system_stack_top - system_stack_size - lx_page,
};
static_assert(system_stack_guard >= 0x40000000, "the stack lies above the shadow memory");
#define SAVED(n) TEXT_OF(SYSTEM_STACK_TOP) "-" TEXT_OF(n)
#define LOADER_GS_AT 24
#define DISPATCH_AT 28
#define SAVED_ESP SAVED(4)        // the program's ESP
#define SAVED_CALL SAVED(8)       // the DOSCALL under way
#define SAVED_FLAGS SAVED(12)     // the program's EFLAGS
#define SAVED_FS SAVED(16)        // the program's FS and GS
#define SAVED_GS SAVED(20)
#define LOADER_GS SAVED(LOADER_GS_AT) // the C library's thread pointer
#define DISPATCH SAVED(DISPATCH_AT)   // the byte that lets Linux calls through
#define CALL_FRAMES SAVED(32)
#define VDSO_ENTRY TEXT_OF(SYSTEM_STACK_TOP)

// A byte that Linux reads on each system call made while the program
// runs (PR_SET_SYSCALL_USER_DISPATCH): 1 blocks the call, which becomes
// SIGSYS, a trap of the program; 0 lets the loader's own calls through.
enum { dispatch_allow = 0, dispatch_block = 1 };
static volatile uint8_t *const dispatch =
    (volatile uint8_t *)(uintptr_t)(system_stack_top - DISPATCH_AT);
static volatile uint16_t *const loader_gs =
    (volatile uint16_t *)(uintptr_t)(system_stack_top - LOADER_GS_AT);

// FS of the program: an LDT selector of the thread information block.
enum : uint32_t { tib_ldt_entry = 0, tib_selector = tib_ldt_entry << 3 | 4 | 3 };
#define TIB_SELECTOR "7"
static_assert(tib_selector == 7, "TIB_SELECTOR");
// The flags that a DOSCALL does not run with: alignment check, which
// OS/2's kernel code never meets, and direction, which C code expects clear.
#define CALL_CLEARS "0x40400"

// A DOSCALL as its gate calls it: the entry, and the number of 32-bit
// arguments it takes from the program's stack.
struct doscall {
    void *entry;
    uint32_t args;
};

template <typename R, typename... A> constexpr uint32_t arg_count(R (*)(A...))
{
    static_assert(((sizeof(A) == 4) && ...), "every argument a 32-bit word");
    return sizeof...(A);
}

// The second half of every gate: with the program's ESP in EDX, and on
// the loader's stack the address of the gate's offset to its DOSCALL,
// copies the arguments and makes the call.  EAX, ECX and EDX are free, as
// in any call; the DOSCALL keeps EBX, ESI, EDI and EBP.
asm(R"(
        .pushsection .text
        .type   system_call, @function
system_call:
        pushfl                          # first, as the gate's offset is
        popl    )" SAVED_FLAGS R"(      # not aligned
        pushl   )" SAVED_FLAGS R"(
        andl    $~)" CALL_CLEARS R"(, (%esp)
        popfl
        popl    %eax                    # the DOSCALL
        addl    (%eax), %eax
        movl    %edx, )" SAVED_ESP R"(
        movl    %eax, )" SAVED_CALL R"(
        movw    %fs, )" SAVED_FS R"(
        movw    %gs, )" SAVED_GS R"(
        movw    )" LOADER_GS R"(, %gs
        movb    $0, )" DISPATCH R"(
        movl    4(%eax), %ecx           # the bytes of its arguments
        shll    $2, %ecx
        subl    %ecx, %esp              # below the saved words,
        andl    $-16, %esp              # aligned as Linux code expects
1:      subl    $4, %ecx                # the arguments, last to first
        jb      2f
        movl    4(%edx,%ecx), %eax
        movl    %eax, (%esp,%ecx)
        jmp     1b
2:      movl    )" SAVED_CALL R"(, %eax
        call    *(%eax)
        movb    $1, )" DISPATCH R"(
        movw    )" SAVED_GS R"(, %gs
        movw    )" SAVED_FS R"(, %fs
        pushl   )" SAVED_FLAGS R"(
        popfl
        movl    )" SAVED_ESP R"(, %esp  # back on the program's stack
        ret
        .popsection
)");

// The gate of each DOSCALL: name_gate, and name_doscall, what it calls.
#define GATE(name, ordinal)                                                      \
    extern "C" const doscall name##_doscall = {(void *)&name, arg_count(&name)}; \
    extern "C" void name##_gate();                                               \
    asm(".pushsection .text\n"                                                      \
        #name "_gate:\n"                                                         \
        "       movl    %esp, %edx\n"                                            \
        "       movl    $" CALL_FRAMES ", %esp\n"                                 \
        "       call    system_call\n"                                           \
        "       .long   " #name "_doscall - .\n"                                   \
        ".popsection\n");
DOSCALLS_ORDINALS(GATE)
#undef GATE

// What the loader provides, by ordinal.
static const struct {
    uint32_t ordinal;
    void *entry;
} provided[] = {
#define PROVIDE(name, ordinal) {ordinal, (void *)&name##_gate},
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
    uint32_t n = field(lx_import_count);
    uint64_t at = table(lx_import_modules);
    for (uint32_t i = 0; i < n; i++) {
        need(at, 1, "the import module table");
        uint32_t len = file[at];
        need(at + 1, len, "the import module table");
        const char *name = (const char *)file + at + 1;
        // The linker writes the name in capitals; the loader takes no
        // other spelling for it.
        if (len != 8 || memcmp(name, "DOSCALLS", 8) != 0)
            refuse("it imports from %.*s, not DOSCALLS", (int)len, name);
        at += 1 + len;
    }
    if (field(lx_import_procs)) {
        need(table(lx_import_procs), 1, "the import procedure name table");
        if (file[table(lx_import_procs)])
            refuse("the import procedure name table does not begin with an empty entry");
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

// A fixup that runs across the end of a page has a record on each of the
// two pages, the later at a negative offset: where the field lies and the
// value written, of a record whose twin on the next page is still to come.
struct straddle {
    uint32_t where, value;
};
enum { straddle_max = 8 };

// Walks the fixup records of every page: checks each one and, with apply,
// writes it into the mapped objects.
static void walk_fixups(bool apply)
{
    straddle waiting[straddle_max], next[straddle_max];
    int nwaiting = 0, nnext = 0;
    uint64_t pages = table(lx_fixup_pages), records = table(lx_fixup_records);
    need(pages, ((uint64_t)page_count + 1) * 4, "the fixup page table");
    // Page 1's records begin the record table, and the entry after the
    // last page's is where the table ends: the import module table follows.
    if (get(pages, 4) != 0)
        refuse("the fixup page table does not begin at 0");
    uint32_t records_end = get(pages + (uint64_t)page_count * 4, 4);
    need(records, records_end, "the fixup record table");
    if (records + records_end != table(lx_import_modules))
        refuse("the fixup page table does not end where the fixup record table does");
    for (uint32_t p = 0; p < page_count; p++) {
        uint32_t from = get(pages + p * 4, 4), to = get(pages + p * 4 + 4, 4);
        if (from > to)
            refuse("the fixup page table is out of order at page %u", p + 1);
        need(records + from, to - from, "the fixup record table");
        uint32_t page = 0;
        const object *o = page_object(p, &page);
        if (!o && from != to)
            refuse("page %u has fixups but belongs to no object", p + 1);
        uint64_t at = records + from, end = records + to;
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
                (uint64_t)where + src_field > (uint64_t)o->base + round_page(o->size))
                refuse("a fixup of page %u lies outside its object", p + 1);
            if (srcoff <= -(int32_t)src_field || srcoff >= (int32_t)lx_page)
                refuse("a fixup of page %u lies outside its page", p + 1);
            uint32_t value = src == src_self32 ? target - (where + 4) : target;
            if (srcoff > (int32_t)(lx_page - src_field)) {
                if (nnext == straddle_max)
                    refuse("page %u has more than %d fixups across its end", p + 1,
                           straddle_max);
                next[nnext++] = {where, value};
            } else if (srcoff < 0) {
                int i = 0;
                while (i < nwaiting && waiting[i].where != where)
                    i++;
                if (i == nwaiting)
                    refuse("a fixup across pages %u and %u has a record on page %u only",
                           p, p + 1, p + 1);
                if (waiting[i].value != value)
                    refuse("the two records of a fixup across pages %u and %u differ", p,
                           p + 1);
                waiting[i] = waiting[--nwaiting];
            }
            if (apply)
                memcpy((void *)(uintptr_t)where, &value, 4);
        }
        if (nwaiting)
            refuse("a fixup across pages %u and %u has a record on page %u only", p, p + 1, p);
        memcpy(waiting, next, sizeof next);
        nwaiting = nnext;
        nnext = 0;
    }
    if (nwaiting)
        refuse("a fixup across pages %u and %u has a record on page %u only", page_count,
               page_count + 1, page_count);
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
            uint64_t at = page_entry(o.first_page - 1 + k);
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

static void map_system_stack()
{
    void *want = (void *)(uintptr_t)system_stack_guard;
    void *got = mmap(want, system_stack_top + lx_page - system_stack_guard, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    uint32_t *vdso_entry = (uint32_t *)(uintptr_t)system_stack_top;
    if (got != want || mprotect((char *)got + lx_page, system_stack_size + lx_page,
                                PROT_READ | PROT_WRITE) != 0)
        refuse("the DOSCALLS' stack cannot be mapped at %#x", system_stack_guard);
    *vdso_entry = (uint32_t)getauxval(AT_SYSINFO);
    if (mprotect(vdso_entry, lx_page, PROT_READ) != 0)
        refuse("the vDSO's entry cannot be kept from the program: %s", strerror(errno));
    uint16_t gs;
    asm("movw %%gs, %0" : "=r"(gs));
    *loader_gs = gs;
}

// OS/2's thread information block and its second part, which FS
// addresses: no exception handler registered (the chain's end, -1), the
// bounds of the stack, thread 1 at regular priority.
struct tib2 {
    uint32_t tid, priority, version;
    uint16_t must_complete_count, must_complete_force;
};
struct tib {
    uint32_t exception_chain, stack, stack_limit, tib2, version, ordinal;
};
static tib2 thread2 = {1, 0x200, 20, 0, 0};
static tib thread = {0xFFFFFFFF, 0, 0, 0, 20, 1};

static void make_tib()
{
    thread.stack = start_stack;
    thread.stack_limit = start_stack_end;
    thread.tib2 = (uint32_t)(uintptr_t)&thread2;
    user_desc d = {};
    d.entry_number = tib_ldt_entry;
    d.base_addr = (uint32_t)(uintptr_t)&thread;
    d.limit = sizeof thread - 1;
    d.seg_32bit = 1;
    d.useable = 1;
    if (syscall(SYS_modify_ldt, 0x11, &d, sizeof d) != 0)
        refuse("no selector for the thread information block: %s", strerror(errno));
}

// The one place from which Linux takes a call once the program is loaded:
// the C library makes every call of its own through the entry that its
// thread block names (GS:10h, otherwise the vDSO's __kernel_vsyscall),
// and that entry becomes this, which keeps every register but EAX as the
// vDSO's does.  It makes a call by its one int 80h, which the seccomp
// filter knows by its address.  But an int 80h may cost many times a call
// through the vDSO's entry (some twenty times on an AMD EPYC under KVM:
// bench/linux_call.c), so the calls that the DOSCALLS make for every flag
// and every read or write, FAST_CALLS, go on to the vDSO's entry instead,
// with the run's token in EBP.  That entry keeps EBP on the stack, where
// Linux takes a call's sixth argument from, and none of these calls has
// more than five: the filter knows them by their number and the token, as
// Linux reports every call made through the vDSO at the vDSO's address.
// One that Linux restarts (after a stop, say) it makes again by the int
// 80h inside the vDSO, with EBP the token that it took: it passes the same
// way.
#define FAST_CALLS(X) X(statx) X(getcwd) X(close) X(unlinkat) X(openat2) X(fgetxattr) \
    X(flock) X(read) X(write)

// The run's token: random, drawn once before the filter is set, and never
// 0, the EBP that the program starts with.  It lies in the loader's
// memory, as loader_linux_call does, and the program shares that memory:
// a program that searched it for the token (here, or on the DOSCALLS'
// stack, where the vDSO's entry leaves it) could make the fast calls as
// the loader makes them, as one that found loader_linux_call could call
// Linux through it.
extern "C" {
__attribute__((visibility("hidden"))) uint32_t loader_token;
}

extern "C" void loader_linux_call();
extern "C" char loader_linux_return[];
#define FAST_CALL_TEST(name) "        cmpl    $" TEXT_OF(SYS_##name) ", %eax\n        je      1f\n"
asm(R"(
        .pushsection .text
        .type   loader_linux_call, @function
loader_linux_call:
)" FAST_CALLS(FAST_CALL_TEST) R"(
        int     $0x80
loader_linux_return:
        ret
1:      pushl   %ebp
        call    2f
2:      popl    %ebp
        movl    loader_token-2b(%ebp), %ebp
        call    *)" VDSO_ENTRY R"(
        popl    %ebp
        ret
        .popsection
)");
enum { libc_sysinfo = 0x10 };   // the entry's place in glibc's i386 thread block

// From here on a Linux system call made by the program's own code (int
// 80h, sysenter, syscall) is a trap of the program, twice over.  The byte
// at dispatch says whether the loader or the program is running; as the
// program can write that byte, a seccomp filter also refuses every call
// that is not of i386 (a program that switched to a 64-bit code segment),
// and every call but a fast one with the run's token as its sixth argument
// that does not come from loader_linux_call's int 80h.  Linux reports a
// 32-bit syscall or sysenter, wherever it was made, at an address of the
// vDSO's, so the C library no longer calls through the vDSO but by
// loader_linux_call: a call from there without the token is refused like
// any other.  Only the signal returns pass from anywhere: the C library
// makes them from code of its own, and they reach no file.  A refused call
// is a SIGSYS, the program's trap.  (The vDSO's own clock functions would
// fall back to a Linux call from inside the vDSO, which is refused too:
// the loader and its DOSCALLS read no clock.)
static void block_system_calls()
{
    uint32_t entry;
    asm volatile("movl %%gs:%c1, %0" : "=r"(entry) : "i"(libc_sysinfo));
    if (entry != getauxval(AT_SYSINFO))
        refuse("the C library does not call Linux through the vDSO's entry");
    while (loader_token == 0)
        if (getrandom(&loader_token, sizeof loader_token, 0) != sizeof loader_token)
            refuse("no token for the loader's Linux calls: %s", strerror(errno));
    asm volatile("movl %0, %%gs:%c1" : : "r"((uint32_t)(uintptr_t)&loader_linux_call),
                 "i"(libc_sysinfo) : "memory");
    static const uint32_t fast_calls[] = {
#define NUMBER(name) SYS_##name,
        FAST_CALLS(NUMBER)
#undef NUMBER
    };
    // Where each road ends, counted in instructions: a jump names how many
    // of the instructions behind it it passes over.
    enum {
        fast_count = sizeof fast_calls / sizeof *fast_calls,
        by_address = 5 + fast_count,
        by_token = by_address + 4,
        refused = by_token + 2,
        allowed = refused + 1,
    };
    struct sock_filter filter[allowed + 1];
    int at = 0;
    auto load = [&](uint32_t field) {
        filter[at++] = sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, field);
    };
    auto jump_if = [&](uint32_t value, int yes, int no) {
        filter[at] = sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value,
                                          (uint8_t)(yes - at - 1), (uint8_t)(no - at - 1));
        at++;
    };
    load(offsetof(struct seccomp_data, arch));
    jump_if(AUDIT_ARCH_I386, at + 1, refused);
    load(offsetof(struct seccomp_data, nr));
    jump_if(SYS_rt_sigreturn, allowed, at + 1);
    jump_if(SYS_sigreturn, allowed, at + 1);
    for (uint32_t nr : fast_calls)
        jump_if(nr, by_token, at + 1);
    // by_address: from loader_linux_call's int 80h.
    load(offsetof(struct seccomp_data, instruction_pointer));
    jump_if((uint32_t)(uintptr_t)loader_linux_return, at + 1, refused);
    load(offsetof(struct seccomp_data, instruction_pointer) + 4);
    jump_if(0, allowed, refused);
    // by_token: EBP, the low half of the sixth argument, is the token
    // (the high half is no part of a 32-bit program's call).
    load(offsetof(struct seccomp_data, args[5]));
    jump_if(loader_token, allowed, refused);
    filter[at++] = sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP);
    filter[at++] = sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    struct sock_fprog program = {(unsigned short)at, filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        refuse("Linux system calls cannot be kept from the program: %s", strerror(errno));
    *dispatch = dispatch_allow;
    if (prctl(PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, 0, 0, dispatch) != 0)
        refuse("Linux system calls cannot be kept from the program: %s", strerror(errno));
}

// ---- traps ---------------------------------------------------------------------

enum { trap_status = 126 };

// Appends the text s at at; gives the end.
static char *put_text(char *at, const char *s)
{
    while (*s)
        *at++ = *s++;
    return at;
}

// Appends n as that many hexadecimal digits at at; gives the end.
static char *put_hex(char *at, uint32_t n, int digits)
{
    for (int i = digits - 1; i >= 0; i--)
        *at++ = "0123456789ABCDEF"[n >> (4 * i) & 0xF];
    return at;
}

// Runs on a stack of its own, as the program's may be what failed, and
// calls nothing but write(2).  The place is the object and the offset in
// it that hold the faulting instruction, or its address where no object
// of the program does.
// The object of the program that holds the address, or object_count.
static uint32_t object_of(uint32_t addr)
{
    uint32_t i = 0;
    while (i < object_count &&
           (addr < objects[i].base || addr - objects[i].base >= round_page(objects[i].size)))
        i++;
    return i;
}

// Whether the byte at addr lies in code of the program.
static bool runs(uint32_t addr)
{
    uint32_t i = object_of(addr);
    return i < object_count && objects[i].flags & obj_exec;
}

extern "C" void on_trap(int sig, siginfo_t *, void *context)
{
    if (stops_run(sig))
        stopped(sig);
    const mcontext_t &cpu = ((const ucontext_t *)context)->uc_mcontext;
    uint32_t eip = (uint32_t)cpu.gregs[REG_EIP];
    uint32_t trap = (uint32_t)cpu.gregs[REG_TRAPNO];
    if (sig == SIGSYS) {
        // A Linux system call: OS/2 gives no program a gate for int 80h,
        // and sets up no sysenter, so both end in a general protection
        // fault (000D) at the instruction.  Linux leaves EIP after an
        // int 80h, and at a place of its own after sysenter and syscall,
        // which keep no trace of where they were.
        trap = 0x0D;
        if (runs(eip - 2) && runs(eip - 1) && *(const uint8_t *)(uintptr_t)(eip - 2) == 0xCD &&
            *(const uint8_t *)(uintptr_t)(eip - 1) == 0x80)
            eip -= 2;
    }
    char line[64];
    char *at = put_hex(put_text(line, ": trap "), trap, 4);
    at = put_text(at, " at ");
    uint32_t i = object_of(eip);
    if (i < object_count) {
        at = put_hex(at, i + 1, 4);
        *at++ = ':';
        at = put_hex(at, eip - objects[i].base, 8);
    } else {
        at = put_hex(at, eip, 8);
    }
    *at++ = '\n';
    size_t name = 0;
    while (exe[name])
        name++;
    (void)!write(2, exe, name);
    (void)!write(2, line, at - line);
    _exit(trap_status);
}

// The handler's way in, as it is entered with the program's state: the C
// library's GS back, the loader's system calls let through, and alignment
// checks off, before any C code runs.
extern "C" void trap_entry();
asm(R"(
        .pushsection .text
        .type   trap_entry, @function
trap_entry:
        movw    )" LOADER_GS R"(, %gs
        movb    $0, )" DISPATCH R"(
        pushfl
        andl    $~)" CALL_CLEARS R"(, (%esp)
        popfl
        jmp     on_trap
        .popsection
)");

static void catch_traps()
{
    static char trap_stack[64 << 10];
    stack_t ss = {};
    ss.ss_sp = trap_stack;
    ss.ss_size = sizeof trap_stack;
    struct sigaction sa = {};
    sa.sa_sigaction = (void (*)(int, siginfo_t *, void *))trap_entry;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    if (sigaltstack(&ss, nullptr) != 0)
        refuse("no stack for traps: %s", strerror(errno));
    static const int traps[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};
    for (int sig : traps)
        if (sigaction(sig, &sa, nullptr) != 0)
            refuse("traps cannot be caught: %s", strerror(errno));
    // The signals that stop the run come the same way in, as they may
    // come while the program runs.
    if (const char *what = stop_on_signals(exe, sa.sa_sigaction))
        refuse("%s", what);
}

// Called on the DOSCALLS' stack before the program starts: under the
// address sanitizer, makes it the stack that the sanitizer takes for this
// thread's, as every later instrumented frame lies there (a DOSCALL's, or
// DosExit's, which would be reported as a stack switch it does not know).
extern "C" void on_system_stack()
{
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_start_switch_fiber(nullptr, (void *)(uintptr_t)(system_stack_guard + lx_page),
                                   system_stack_size);
    __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
}

// Enters the program at eip with esp as its stack, as OS/2 calls an EXE's
// entry: entry(module, 0, environment, command line), every general
// register 0, FS the thread information block and GS 0, Linux calls
// blocked.  A return from it ends the process with the value it returned,
// by DosExit on the loader's stack.
extern "C" [[noreturn]] void lx_enter(uint32_t eip, uint32_t esp, uint32_t module,
                                      const char *env, const char *cmd);
asm(R"(
        .pushsection .text
        .globl  lx_enter
        .type   lx_enter, @function
lx_enter:
        movl    4(%esp), %eax           # the entry, where no register holds it
        movl    %eax, )" SAVED_CALL R"(
        movl    8(%esp), %ebx
        movl    12(%esp), %edx
        movl    16(%esp), %esi
        movl    20(%esp), %edi
        movl    $)" CALL_FRAMES R"(-12, %esp
        pushl   %edx                    # aligned for the call
        call    on_system_stack
        popl    %edx
        movl    %ebx, %esp
        pushl   %edi
        pushl   %esi
        pushl   $0
        pushl   %edx
        movl    $)" TIB_SELECTOR R"(, %eax
        movw    %ax, %fs
        xorl    %eax, %eax
        movw    %ax, %gs
        movb    $1, )" DISPATCH R"(
        xorl    %ebx, %ebx
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        xorl    %esi, %esi
        xorl    %edi, %edi
        xorl    %ebp, %ebp
        call    *)" SAVED_CALL R"(
        movb    $0, )" DISPATCH R"(
        movw    )" LOADER_GS R"(, %gs
        movl    $)" CALL_FRAMES R"(-8, %esp  # the loader's stack, aligned
        pushfl
        andl    $~)" CALL_CLEARS R"(, (%esp)
        popfl
        pushl   %eax
        pushl   $1
        call    DosExit
        .popsection
)");

int main(int argc, char **argv)
{
    if (argc < 2) {
        static const char usage[] = "usage: lx_loader PROGRAM.EXE [ARG...]\n";
        (void)!write(2, usage, sizeof usage - 1);
        return 125;
    }
    exe = argv[1];
    // A signal that stops the run says so from here on; once the program
    // runs, the trap handler's way in takes it (catch_traps).
    if (const char *what = stop_on_signals(exe, nullptr))
        refuse("%s", what);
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
    if (const char *what = give_module_a_drive(exe))
        refuse("%s", what);

    map_system_stack();
    map_objects();
    walk_fixups(true);
    protect_objects();
    make_tib();
    // The memory that the program may hand the DOSCALLS pointers into.
    for (uint32_t i = 0; i < object_count; i++)
        if (objects[i].flags & obj_read)
            os2linux_program_memory((void *)(uintptr_t)objects[i].base,
                                    round_page(objects[i].size), objects[i].flags & obj_write);
    os2linux_program_memory(env_block, sizeof env_block, false);
    os2linux_program_memory(cmd_block, sizeof cmd_block, false);
    catch_traps();
    block_system_calls();
    lx_enter(start_eip, start_esp, os2linux_module, env_block, cmd_block);
}
