#!/usr/bin/env python3
"""Turns the ELF that ld links by targets/os2/lx.ld into a 32-bit OS/2
program in the LX format:

    lx_bind.py INPUT.elf OUTPUT.EXE MODULE_NAME

The ELF must keep its relocations (ld -q).  Each loadable segment becomes
one LX object at the same base; the code's absolute references become
internal fixups and its calls into DOSCALLS imports by ordinal.  Anything
that an LX cannot say fails the build: another relocation type, a
PC-relative reference from one object into another, a symbol that is left
undefined and is not one of the DOSCALLS below.
"""
import os
import re
import struct
import sys

# The DOSCALLS entry points that the program may call, by ordinal, as
# platform/os2/doscalls.h lists them.
DOSCALLS_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                          'platform', 'os2', 'doscalls.h')


def read_ordinals(path):
    with open(path) as f:
        text = f.read()
    start = text.index('#define DOSCALLS_ORDINALS(X)')
    block = text[start:text.index('\n\n', start)]
    return {name: int(n) for name, n in re.findall(r'X\((\w+), (\d+)\)', block)}


DOSCALLS = read_ordinals(DOSCALLS_H)
IMPORT_MODULE = b'DOSCALLS'

PAGE = 4096
PAGE_SHIFT = 9                  # pages start on 512-byte boundaries
LOAD_LIMIT = 128 << 20          # objects lie below 128 MB
LX_AT = 0x80                    # the LX header, after the DOS stub
LX_HEADER_SIZE = 0xC4           # the fields end at 0xB0; the rest is reserved

# ELF constants.
PT_LOAD = 1
SHT_SYMTAB, SHT_REL, SHT_RELA = 2, 9, 4
SHF_ALLOC = 2
SHN_UNDEF, SHN_LORESERVE = 0, 0xFF00
PF_X, PF_W, PF_R = 1, 2, 4
R_386_32, R_386_PC32, R_386_PLT32 = 1, 2, 4

# LX constants.
OBJ_READ, OBJ_WRITE, OBJ_EXEC, OBJ_BIG = 0x0001, 0x0002, 0x0004, 0x2000
MOD_WINDOWCOMPAT = 0x0200       # a text-mode program, windowed or full screen
SRC_OFF32, SRC_SELF32 = 0x07, 0x08
TGT_INTERNAL, TGT_ORDINAL = 0x00, 0x01
TGT_ADDITIVE, TGT_OFF32, TGT_ADD32, TGT_ORD8 = 0x04, 0x10, 0x20, 0x80


class BindError(Exception):
    pass


def u32(data, at):
    return struct.unpack_from('<I', data, at)[0]


def cstr(data, at):
    return data[at:data.index(b'\0', at)].decode('latin-1')


# ---- the ELF ---------------------------------------------------------------

class Segment:
    def __init__(self, vaddr, memsz, flags, data):
        self.vaddr, self.memsz, self.flags, self.data = vaddr, memsz, flags, data

    def holds(self, addr, size):
        return self.vaddr <= addr and addr + size <= self.vaddr + len(self.data)


def read_elf(data):
    if data[:4] != b'\x7fELF' or data[4] != 1 or data[5] != 1:
        raise BindError('not a 32-bit little-endian ELF file')
    (e_type, e_machine, _, entry, phoff, shoff, _, _, phentsize, phnum,
     shentsize, shnum, _) = struct.unpack_from('<HHIIIIIHHHHHH', data, 16)
    if e_type != 2 or e_machine != 3:
        raise BindError('not an i386 executable')
    segments = []
    for i in range(phnum):
        p_type, off, vaddr, _, filesz, memsz, flags, _ = struct.unpack_from(
            '<8I', data, phoff + i * phentsize)
        if p_type == PT_LOAD and memsz:
            segments.append(Segment(vaddr, memsz, flags, data[off:off + filesz]))
    segments.sort(key=lambda s: s.vaddr)
    sections = [struct.unpack_from('<10I', data, shoff + i * shentsize)
                for i in range(shnum)]
    return entry, segments, sections


def read_symbols(data, sections):
    for sh in sections:
        if sh[1] == SHT_SYMTAB:
            strtab = sections[sh[6]][4]
            syms = []
            for at in range(sh[4], sh[4] + sh[5], 16):
                name, value, _, _, _, shndx = struct.unpack_from('<IIIBBH', data, at)
                syms.append((cstr(data, strtab + name), value, shndx))
            return syms
    raise BindError('no symbol table')


def symbol_value(syms, name):
    for n, value, shndx in syms:
        if n == name and shndx != SHN_UNDEF:
            return value
    raise BindError('no symbol ' + name)


# ---- fixups ----------------------------------------------------------------

def object_of(segments, addr, size=0):
    """The 0-based object whose bytes in memory hold addr..addr+size."""
    for i, s in enumerate(segments):
        if s.vaddr <= addr and addr + size <= s.vaddr + s.memsz:
            return i
    raise BindError('address %#x lies in no object' % addr)


def collect_fixups(data, segments, sections, syms):
    """(object, offset in it, external, (head, target)) for every
    relocation in the loaded sections."""
    fixups = []
    for sh in sections:
        if sh[1] == SHT_RELA:
            raise BindError('RELA relocations are not expected on i386')
        if sh[1] != SHT_REL or not sections[sh[7]][2] & SHF_ALLOC:
            continue
        for at in range(sh[4], sh[4] + sh[5], 8):
            where, info = struct.unpack_from('<II', data, at)
            kind, (name, _, shndx) = info & 0xFF, syms[info >> 8]
            if kind not in (R_386_32, R_386_PC32, R_386_PLT32):
                raise BindError('relocation type %d at %#x cannot be expressed'
                                % (kind, where))
            src = object_of(segments, where, 4)
            seg = segments[src]
            if not seg.holds(where, 4):
                raise BindError('relocation at %#x outside the file data' % where)
            off = where - seg.vaddr
            field = u32(seg.data, off)
            relative = kind != R_386_32
            if shndx == SHN_UNDEF:
                if name not in DOSCALLS:
                    raise BindError('undefined symbol ' + name)
                # ld resolved the symbol to 0: what is left is the addend,
                # taken from the place itself (and from its address, for a
                # self-relative field, which the system measures from the
                # end of the field).
                additive = (field + where + 4 if relative else field) & 0xFFFFFFFF
                fixups.append((src, off, True,
                               import_target(relative, DOSCALLS[name], additive)))
                continue
            if shndx >= SHN_LORESERVE:
                raise BindError('relocation at %#x against an absolute symbol' % where)
            target = object_of(segments, sections[shndx][3])
            if relative:
                if target != src:
                    raise BindError('PC-relative reference at %#x into another '
                                    'object' % where)
                continue        # moves with its object
            offset = field - segments[target].vaddr
            if not 0 <= offset <= segments[target].memsz:
                raise BindError('reference at %#x points outside its object' % where)
            fixups.append((src, off, False, internal_target(target, offset)))
    return fixups


# A fixup record is its head (source type, target flags), the source
# offset, which depends on the page, and its target: kept as (head, target).

def internal_target(obj, offset):
    if offset > 0xFFFF:
        return (bytes([SRC_OFF32, TGT_INTERNAL | TGT_OFF32]),
                struct.pack('<BI', obj + 1, offset))
    return bytes([SRC_OFF32, TGT_INTERNAL]), struct.pack('<BH', obj + 1, offset)


def import_target(relative, ordinal, additive):
    flags = TGT_ORDINAL
    if ordinal < 0x100:
        flags |= TGT_ORD8
        target = struct.pack('<BB', 1, ordinal)
    else:
        target = struct.pack('<BH', 1, ordinal)
    if additive:
        flags |= TGT_ADDITIVE | TGT_ADD32
        target += struct.pack('<I', additive)
    return bytes([SRC_SELF32 if relative else SRC_OFF32, flags]), target


def records_by_page(fixups, first_page, page_count):
    """The fixup records of every logical page, 0-based.  A field that runs
    across a page boundary has a record on each page, the later one at a
    negative source offset.  Within a page the imports come first."""
    pages = [[] for _ in range(page_count)]
    for obj, off, external, (head, target) in fixups:
        for p in range(off // PAGE, (off + 3) // PAGE + 1):
            srcoff = off - p * PAGE
            pages[first_page[obj] + p].append(
                (not external, srcoff, head + struct.pack('<h', srcoff) + target))
    return [b''.join(r[2] for r in sorted(recs)) for recs in pages]


# ---- the file --------------------------------------------------------------

def dos_stub():
    """An MZ program that says what the file is and ends with status 1."""
    msg = b'This program needs OS/2.\r\n$'
    code = bytes([0x0E, 0x1F,                   # push cs; pop ds
                  0xBA, 0x0E, 0x00,             # mov dx, msg
                  0xB4, 0x09, 0xCD, 0x21,       # mov ah, 9; int 21h
                  0xB8, 0x01, 0x4C, 0xCD, 0x21]) + msg  # mov ax, 4C01h; int 21h
    size = 0x40 + len(code)
    head = struct.pack('<2sHHHHHHHHHHHHH', b'MZ', size % 512, (size + 511) // 512,
                       0, 4, 0x10, 0xFFFF, 0, 0x100, 0, 0, 0, 0x40, 0)
    head = head.ljust(0x3C, b'\0') + struct.pack('<I', LX_AT)
    return (head + code).ljust(LX_AT, b'\0')


def name_entry(name, ordinal=None):
    entry = bytes([len(name)]) + name
    return entry if ordinal is None else entry + struct.pack('<H', ordinal)


def bind(data, module_name):
    entry, segments, sections = read_elf(data)
    syms = read_symbols(data, sections)
    if not segments or len(segments) > 255:
        raise BindError('%d loadable segments' % len(segments))
    for s in segments:
        if s.vaddr % PAGE or s.vaddr + s.memsz > LOAD_LIMIT:
            raise BindError('segment at %#x is not page-aligned below 128 MB' % s.vaddr)
    eip_obj = object_of(segments, entry, 1)
    if not segments[eip_obj].flags & PF_X:
        raise BindError('the entry lies outside the code')
    stack_top = symbol_value(syms, 'stack_top')
    esp_obj = object_of(segments, stack_top - 1, 1)

    # Logical pages: every page of each object's file data.
    first_page, page_data = [], []
    for s in segments:
        first_page.append(len(page_data))
        page_data += [s.data[i:i + PAGE] for i in range(0, len(s.data), PAGE)]
    fixup_pages = records_by_page(collect_fixups(data, segments, sections, syms),
                                  first_page, len(page_data))

    objects = b''
    for i, s in enumerate(segments):
        flags = OBJ_BIG
        flags |= OBJ_READ if s.flags & PF_R else 0
        flags |= OBJ_WRITE if s.flags & PF_W else 0
        flags |= OBJ_EXEC if s.flags & PF_X else 0
        count = (len(s.data) + PAGE - 1) // PAGE
        objects += struct.pack('<6I', s.memsz, s.vaddr, flags, first_page[i] + 1,
                               count, 0)
    resident_names = name_entry(module_name, 0) + b'\0'
    entry_table = b'\0'                 # nothing exported

    # Loader section, then at once the fixup section.
    objtab = LX_HEADER_SIZE
    pagemap = objtab + len(objects)
    restab = pagemap + 8 * len(page_data)
    enttab = restab + len(resident_names)
    loader_end = enttab + len(entry_table)
    fpagetab = loader_end
    frectab = fpagetab + 4 * (len(page_data) + 1)
    records, starts = b'', []
    for recs in fixup_pages:
        starts.append(len(records))
        records += recs
    starts.append(len(records))
    impmod = frectab + len(records)
    import_modules = name_entry(IMPORT_MODULE)
    impproc = impmod + len(import_modules)
    import_procs = b'\0'                # the first entry is the empty one
    fixup_end = impproc + len(import_procs)

    # Data pages, each on its own boundary.
    align = 1 << PAGE_SHIFT
    datapages = (LX_AT + fixup_end + align - 1) // align * align
    pagemap_entries, body = b'', b''
    for page in page_data:
        body += b'\0' * (-len(body) % align)
        pagemap_entries += struct.pack('<IHH', len(body) >> PAGE_SHIFT, len(page), 0)
        body += page

    header = struct.pack(
        '<2sBBIHHI' + 'I' * 40,
        b'LX', 0, 0, 0, 2, 1, 0,        # little endian, level 0, 386, OS/2
        MOD_WINDOWCOMPAT, len(page_data),
        eip_obj + 1, entry - segments[eip_obj].vaddr,
        esp_obj + 1, stack_top - segments[esp_obj].vaddr,
        PAGE, PAGE_SHIFT,
        fixup_end - fpagetab, 0,        # checksums: not kept
        loader_end - objtab, 0,
        objtab, len(segments), pagemap, 0,
        0, 0,                           # no resources
        restab, enttab,
        0, 0,                           # no module directives
        fpagetab, frectab, impmod, 1, impproc,
        0,                              # no per-page checksums
        datapages, 0,                   # nothing preloaded
        0, 0, 0,                        # no non-resident names
        0, 0, 0, 0, 0, 0,               # auto data (16-bit only), debug, instances
        segments[esp_obj].memsz)        # heap (16-bit only) and stack size
    header = header.ljust(LX_HEADER_SIZE, b'\0')
    lx = (header + objects + pagemap_entries + resident_names + entry_table +
          b''.join(struct.pack('<I', s) for s in starts) + records +
          import_modules + import_procs)
    assert len(lx) == fixup_end
    image = dos_stub() + lx
    return image.ljust(datapages, b'\0') + body


def main(argv):
    if len(argv) != 4:
        sys.stderr.write('usage: lx_bind.py INPUT.elf OUTPUT.EXE MODULE_NAME\n')
        return 2
    with open(argv[1], 'rb') as f:
        data = f.read()
    try:
        image = bind(data, argv[3].encode('ascii'))
    except BindError as e:
        sys.stderr.write('%s: %s\n' % (argv[1], e))
        return 1
    with open(argv[2], 'wb') as f:
        f.write(image)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
