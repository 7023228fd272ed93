// The parts of IBM's linear executable (LX) format that the loader reads:
// the offsets of the header's fields, the sizes of the table entries and
// the flags, as the LX document names them.
#ifndef UNFLAG_OS2LINUX_LX_FORMAT_H
#define UNFLAG_OS2LINUX_LX_FORMAT_H

#include <cstdint>

// The DOS header: the offset of its relocation table, which is 40h in the
// header of a new-format program and anything else in a DOS program's, and
// the pointer to the LX header.
enum : uint32_t { mz_lfarlc = 0x18, mz_new_format = 0x40, mz_lfanew = 0x3C };

// Fields of the LX header, from its start.
enum : uint32_t {
    lx_byte_order = 0x02,
    lx_word_order = 0x03,
    lx_level = 0x04,
    lx_cpu = 0x08,
    lx_os = 0x0A,
    lx_flags = 0x10,
    lx_pages = 0x14,
    lx_eip_object = 0x18,
    lx_eip = 0x1C,
    lx_esp_object = 0x20,
    lx_esp = 0x24,
    lx_page_size = 0x28,
    lx_page_shift = 0x2C,
    lx_object_table = 0x40,
    lx_object_count = 0x44,
    lx_page_map = 0x48,
    lx_iter_pages = 0x4C,       // from the start of the file
    lx_fixup_pages = 0x68,
    lx_fixup_records = 0x6C,
    lx_import_modules = 0x70,
    lx_import_count = 0x74,
    lx_import_procs = 0x78,
    lx_data_pages = 0x80,       // from the start of the file
    lx_header_size = 0xB0,
};

enum : uint32_t {
    cpu_386 = 2,
    cpu_586 = 4,
    os_os2 = 1,
    mod_not_loadable = 0x2000,
    mod_type_mask = 0x38000,    // 0: a program
    // Only a library may ask to be told of each process it serves.
    mod_library_init = 0x4,
    mod_library_term = 0x40000000,
    // Every flag that the document gives a meaning; the rest are reserved.
    mod_defined = mod_library_init | 0x10 | 0x20 | 0x300 | mod_not_loadable |
                  mod_type_mask | 0x80000 | mod_library_term,
};

enum : uint32_t {
    lx_page = 4096,
    lx_max_objects = 255,
    lx_object_entry = 24,       // size, base, flags, first page, pages, reserved
    lx_object_reserved = 20,
    lx_page_entry = 8,          // data offset, data size, kind
};

// Object flags.  Resident objects are for device drivers only, and I/O
// privilege is for 16:16 alias objects only; 0800h is reserved (the 1996
// document gives it to IBM's microkernel), and so is every bit above
// 8000h.
enum : uint32_t {
    obj_read = 0x1,
    obj_write = 0x2,
    obj_exec = 0x4,
    obj_resident_mask = 0x600,
    obj_big = 0x2000,
    obj_iopl = 0x8000,
    obj_defined = 0x07FF | 0x1000 | obj_big | 0x4000 | obj_iopl,
};

// Kinds of page.
enum : uint32_t { page_legal = 0, page_zeroed = 3 };

// Fixup records: source types and target flags.
enum : uint32_t {
    src_type_mask = 0x0F,
    src_off32 = 0x07,
    src_self32 = 0x08,
    tgt_type_mask = 0x03,
    tgt_internal = 0x00,
    tgt_ordinal = 0x01,
    tgt_additive = 0x04,
    tgt_off32 = 0x10,
    tgt_add32 = 0x20,
    tgt_ord8 = 0x80,
    tgt_known = tgt_type_mask | tgt_additive | tgt_off32 | tgt_add32 | tgt_ord8,
    // Both source types the loader knows are 32-bit fields: one that runs
    // across a page boundary has a record on each page, the later one at
    // a negative offset, so that each record touches its own page.
    src_field = 4,
};

// Where OS/2 puts a program's objects: above the first 64 KB, below the
// 512 MB of its private arena.
enum : uint32_t { arena_start = 0x10000, arena_end = 0x20000000 };

#endif
