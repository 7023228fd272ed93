"""The LX files that the build makes, read here on their own, field by field,
against the rules of IBM's description of the format: header, objects and
pages, the order of the loader and fixup sections, the name and import
tables, and every fixup.  The fixups and the page bytes are compared with
the linked ELF as binutils' readelf shows it, not as the binder read it.

Where DOSBox is, the DOS stub must say what the file is.  (The LX loader's
own test, loader_test.py, runs the files.)

UNFLAG_BUILD names the build tree.  Besides UNFLAG2.EXE it holds the
fixtures of tests/os2/: STRADDLE.EXE, whose two fixups each run across a
page boundary, and ELFs that the binder must refuse.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get('UNFLAG_BUILD', os.path.join(ROOT, 'build'))
BINDER = os.path.join(ROOT, 'targets', 'os2', 'lx_bind.py')

# The DOSCALLS ordinals are kept in one place, the binder; everything else
# here is read from the files.
sys.path.insert(0, os.path.dirname(BINDER))
from lx_bind import DOSCALLS  # noqa: E402

PROGRAMS = [  # (LX, its ELF, module name), paths in the build tree
    ('UNFLAG2.EXE', 'os2/UNFLAG2.elf', 'UNFLAG2'),
    ('tests/os2/STRADDLE.EXE', 'tests/os2/STRADDLE.elf', 'STRADDLE'),
]

PAGE = 4096
HEADER = [  # LX header fields, offset from the header
    ('magic', 0x00, '2s'), ('border', 0x02, 'B'), ('worder', 0x03, 'B'),
    ('level', 0x04, 'I'), ('cpu', 0x08, 'H'), ('os', 0x0A, 'H'),
    ('version', 0x0C, 'I'), ('mflags', 0x10, 'I'), ('mpages', 0x14, 'I'),
    ('eip_obj', 0x18, 'I'), ('eip', 0x1C, 'I'), ('esp_obj', 0x20, 'I'),
    ('esp', 0x24, 'I'), ('page_size', 0x28, 'I'), ('page_shift', 0x2C, 'I'),
    ('fixup_size', 0x30, 'I'), ('fixup_sum', 0x34, 'I'),
    ('loader_size', 0x38, 'I'), ('loader_sum', 0x3C, 'I'),
    ('objtab', 0x40, 'I'), ('objcnt', 0x44, 'I'), ('objmap', 0x48, 'I'),
    ('itermap', 0x4C, 'I'), ('rsrctab', 0x50, 'I'), ('rsrccnt', 0x54, 'I'),
    ('restab', 0x58, 'I'), ('enttab', 0x5C, 'I'), ('dirtab', 0x60, 'I'),
    ('dircnt', 0x64, 'I'), ('fpagetab', 0x68, 'I'), ('frectab', 0x6C, 'I'),
    ('impmod', 0x70, 'I'), ('impmodcnt', 0x74, 'I'), ('impproc', 0x78, 'I'),
    ('pagesum', 0x7C, 'I'), ('datapage', 0x80, 'I'), ('preload', 0x84, 'I'),
    ('nrestab', 0x88, 'I'), ('cbnrestab', 0x8C, 'I'), ('nressum', 0x90, 'I'),
    ('autodata', 0x94, 'I'), ('debuginfo', 0x98, 'I'), ('debuglen', 0x9C, 'I'),
    ('instpreload', 0xA0, 'I'), ('instdemand', 0xA4, 'I'),
    ('heapsize', 0xA8, 'I'), ('stacksize', 0xAC, 'I'),
]
OBJ_R, OBJ_W, OBJ_X, OBJ_BIG = 0x0001, 0x0002, 0x0004, 0x2000


def path(rel):
    return os.path.join(BUILD, rel)


class Lx:
    """An LX file as the format describes it, read without the binder."""

    def __init__(self, data):
        self.data = data
        self.at = struct.unpack_from('<I', data, 0x3C)[0]
        self.h = {name: struct.unpack_from('<' + fmt, data, self.at + off)[0]
                  for name, off, fmt in HEADER}
        h = self.h
        self.objects = [struct.unpack_from('<6I', data, self.rel(h['objtab']) + 24 * i)
                        for i in range(h['objcnt'])]
        self.pages = [struct.unpack_from('<IHH', data, self.rel(h['objmap']) + 8 * i)
                      for i in range(h['mpages'])]
        self.fixup_starts = [struct.unpack_from('<I', data, self.rel(h['fpagetab']) + 4 * i)[0]
                             for i in range(h['mpages'] + 1)]

    def rel(self, off):
        """File position of an offset from the LX header."""
        return self.at + off

    def names(self, off, with_ordinal):
        """The entries of a name table up to its closing 0, and its end."""
        at, out = self.rel(off), []
        while self.data[at]:
            n = self.data[at]
            name = self.data[at + 1:at + 1 + n].decode('latin-1')
            at += 1 + n
            if with_ordinal:
                out.append((name, struct.unpack_from('<H', self.data, at)[0]))
                at += 2
            else:
                out.append(name)
        return out, at + 1 - self.at

    def entry_table_end(self):
        at = self.rel(self.h['enttab'])
        sizes = {0: 0, 1: 3, 2: 5, 3: 5, 4: 7}   # bytes per entry by bundle type
        while self.data[at]:
            count, kind = self.data[at], self.data[at + 1] & 0x7F
            at += 2 + (0 if kind == 0 else 2) + count * sizes[kind]
        return at + 1 - self.at

    def import_modules(self):
        at, end, out = self.rel(self.h['impmod']), self.rel(self.h['impproc']), []
        while at < end:
            n = self.data[at]
            out.append(self.data[at + 1:at + 1 + n].decode('latin-1'))
            at += 1 + n
        return out

    def page_bytes(self, page):
        off, size, _ = self.pages[page]
        at = self.h['datapage'] + (off << self.h['page_shift'])
        return self.data[at:at + size]

    def records(self, page):
        """The fixup records of a logical page (0-based) as
        (source offset, external, source type, target), and the number of
        bytes they took."""
        d = self.data
        at = self.rel(self.h['frectab']) + self.fixup_starts[page]
        end = self.rel(self.h['frectab']) + self.fixup_starts[page + 1]
        out = []
        while at < end:
            src, flags = d[at], d[at + 1]
            if src & 0x20 or src & 0x10 or flags & 0x08:
                raise ValueError('source list, alias or chained fixup at %#x' % at)
            srcoff = struct.unpack_from('<h', d, at + 2)[0]
            at += 4
            kind = flags & 0x03
            wide_obj = flags & 0x40
            obj = struct.unpack_from('<H' if wide_obj else '<B', d, at)[0]
            at += 2 if wide_obj else 1
            if kind == 0:
                fmt = '<I' if flags & 0x10 else '<H'
                trgoff = struct.unpack_from(fmt, d, at)[0]
                at += struct.calcsize(fmt)
                base = self.objects[obj - 1][1] if 1 <= obj <= len(self.objects) else None
                target = ('internal', obj, trgoff, None if base is None else base + trgoff)
            elif kind == 1:
                fmt = '<B' if flags & 0x80 else ('<I' if flags & 0x10 else '<H')
                ordinal = struct.unpack_from(fmt, d, at)[0]
                at += struct.calcsize(fmt)
                additive = 0
                if flags & 0x04:
                    fmt = '<I' if flags & 0x20 else '<H'
                    additive = struct.unpack_from(fmt, d, at)[0]
                    at += struct.calcsize(fmt)
                target = ('import', obj, ordinal, additive)
            else:
                raise ValueError('fixup target type %d at %#x' % (kind, at))
            out.append((srcoff, kind != 0, src & 0x0F, target))
        return out, at - end


def readelf(*args):
    return subprocess.run(['readelf', '-W'] + list(args), check=True,
                          capture_output=True, text=True).stdout


def elf_segments(elf):
    """(vaddr, memsz, file bytes) of each loadable segment."""
    with open(elf, 'rb') as f:
        data = f.read()
    out = []
    for line in readelf('-l', elf).splitlines():
        w = line.split()
        if w and w[0] == 'LOAD':
            off, vaddr, _, filesz, memsz = (int(x, 16) for x in w[1:6])
            if memsz:
                out.append((vaddr, memsz, data[off:off + filesz]))
    return sorted(out)


def elf_relocations(elf):
    """(address, type, symbol value, symbol name) of every relocation in a
    loaded section."""
    out, keep = [], False
    for line in readelf('-r', elf).splitlines():
        m = re.match(r"Relocation section '([^']*)'", line)
        if m:
            keep = not m.group(1).startswith('.rel.debug')
            continue
        w = line.split()
        if keep and len(w) >= 3 and w[2].startswith('R_386_'):
            out.append((int(w[0], 16), w[2], int(w[3], 16) if len(w) > 3 else 0,
                        w[4] if len(w) > 4 else ''))
    return out


def expected_fixups(lx, elf):
    """What the fixups of the LX must be, from the ELF's relocations:
    {(logical page, source offset): (source type, target)}."""
    segments = elf_segments(elf)
    first = []
    for i, o in enumerate(lx.objects):
        first.append(o[3] - 1)
    out = {}
    for where, kind, value, name in elf_relocations(elf):
        obj = next(i for i, s in enumerate(segments)
                   if s[0] <= where < s[0] + len(s[2]))
        vaddr, _, data = segments[obj]
        off = where - vaddr
        field = struct.unpack_from('<I', data, off)[0]
        relative = kind in ('R_386_PC32', 'R_386_PLT32')
        if name in DOSCALLS and value == 0:
            additive = (field + where + 4 if relative else field) & 0xFFFFFFFF
            want = (8 if relative else 7, ('import', 1, DOSCALLS[name], additive))
        elif relative:
            continue            # within its object: no fixup
        else:
            target = next(i for i, o in enumerate(lx.objects)
                          if o[1] <= field <= o[1] + o[0])
            want = (7, ('internal', target + 1, field - lx.objects[target][1], field))
        for p in range(off // PAGE, (off + 3) // PAGE + 1):
            out[(first[obj] + p, off - p * PAGE)] = want
    return out


def load(rel):
    with open(path(rel), 'rb') as f:
        return Lx(f.read())


def programs():
    return [(exe, load(exe), path(elf), module) for exe, elf, module in PROGRAMS]


class Structure(unittest.TestCase):

    def test_dos_header_leads_to_the_lx_header(self):
        for exe, lx, _, _ in programs():
            with self.subTest(program=exe):
                d = lx.data
                self.assertEqual(d[:2], b'MZ')
                self.assertEqual(struct.unpack_from('<H', d, 0x18)[0], 0x40)
                self.assertEqual(d[lx.at:lx.at + 2], b'LX')
                self.assertEqual(lx.at % 4, 0)

    def test_header_of_a_32_bit_os2_console_program(self):
        for exe, lx, _, _ in programs():
            with self.subTest(program=exe):
                h = lx.h
                self.assertEqual((h['border'], h['worder'], h['level']), (0, 0, 0))
                self.assertIn(h['cpu'], (2, 3))                  # 386 or 486
                self.assertEqual(h['os'], 1)                     # OS/2
                self.assertEqual(h['page_size'], PAGE)
                f = h['mflags']
                self.assertEqual(f & 0x38000, 0, 'a program module')
                self.assertEqual(f & 0x40000004, 0, 'no library initialisation or termination')
                self.assertEqual(f & 0x2000, 0, 'loadable')
                self.assertIn(f & 0x300, (0x100, 0x200), 'text mode, not PM')
                # Checksums are not kept, which the format allows as zeros.
                self.assertEqual((h['fixup_sum'], h['loader_sum'], h['nressum'],
                                  h['pagesum']), (0, 0, 0, 0))
                self.assertIn(h['itermap'], (0, h['datapage']))
                self.assertEqual((h['heapsize'], h['autodata']), (0, 0), '16-bit only')
                self.assertEqual((h['rsrccnt'], h['dircnt'], h['debuglen']), (0, 0, 0))

    def test_entry_and_stack_objects(self):
        for exe, lx, _, _ in programs():
            with self.subTest(program=exe):
                h, objs = lx.h, lx.objects
                self.assertTrue(1 <= h['eip_obj'] <= len(objs), 'nonzero EIP object')
                self.assertTrue(1 <= h['esp_obj'] <= len(objs), 'nonzero ESP object')
                code, stack = objs[h['eip_obj'] - 1], objs[h['esp_obj'] - 1]
                self.assertEqual(code[2] & (OBJ_X | OBJ_BIG), OBJ_X | OBJ_BIG)
                self.assertLess(h['eip'], code[0])
                self.assertEqual(stack[2] & (OBJ_W | OBJ_X | OBJ_BIG), OBJ_W | OBJ_BIG)
                self.assertTrue(0 < h['esp'] <= stack[0] and h['esp'] % 4 == 0)
                self.assertTrue(0 < h['stacksize'] <= stack[0])
                # Sizes whose byte 2 is 2 or 4 upset OS/2 2.0.
                self.assertNotIn((h['stacksize'] >> 16) & 0xFF, (2, 4))

    def test_objects_page_aligned_below_128_mb_with_their_pages(self):
        for exe, lx, elf, _ in programs():
            with self.subTest(program=exe):
                segments = elf_segments(elf)
                self.assertEqual(len(lx.objects), len(segments))
                index, end = 1, 0
                for (vsize, base, flags, first, count, reserved), (vaddr, memsz, data) in \
                        zip(lx.objects, segments):
                    self.assertEqual((base, vsize), (vaddr, memsz))
                    self.assertEqual(base % PAGE, 0)
                    self.assertGreaterEqual(base, end, 'objects do not overlap')
                    end = base + vsize
                    self.assertLessEqual(end, 128 << 20)
                    self.assertEqual(reserved, 0)
                    self.assertEqual(flags & ~(OBJ_R | OBJ_W | OBJ_X | OBJ_BIG), 0)
                    self.assertTrue(flags & OBJ_R and flags & OBJ_BIG)
                    self.assertFalse(flags & OBJ_W and flags & OBJ_X, 'writable code')
                    self.assertEqual(first, index, 'objects in page table order')
                    self.assertLessEqual(count * PAGE, (vsize + PAGE - 1) // PAGE * PAGE)
                    # The pages hold the segment's bytes; the rest is zeros.
                    image = b''.join(lx.page_bytes(p).ljust(PAGE, b'\0')
                                     for p in range(first - 1, first - 1 + count))
                    self.assertEqual(image.rstrip(b'\0'), data.rstrip(b'\0'))
                    index += count
                self.assertEqual(index - 1, lx.h['mpages'])

    def test_pages_are_physical_and_aligned_after_the_tables(self):
        for exe, lx, _, _ in programs():
            with self.subTest(program=exe):
                h = lx.h
                align = 1 << h['page_shift']
                self.assertEqual(h['datapage'] % align, 0)
                self.assertGreaterEqual(h['datapage'], lx.rel(h['fpagetab'] + h['fixup_size']))
                for off, size, flags in lx.pages:
                    self.assertEqual(flags, 0, 'a legal physical page')
                    self.assertLessEqual(size, PAGE)
                    self.assertLessEqual(h['datapage'] + (off << h['page_shift']) + size,
                                         len(lx.data))

    def test_fixup_section_right_after_the_loader_section(self):
        for exe, lx, _, module in programs():
            with self.subTest(program=exe):
                h = lx.h
                self.assertLess(h['objtab'], h['objmap'])
                self.assertEqual(h['objmap'], h['objtab'] + 24 * h['objcnt'])
                self.assertEqual(h['restab'], h['objmap'] + 8 * h['mpages'])
                names, names_end = lx.names(h['restab'], True)
                self.assertEqual(h['enttab'], names_end)
                self.assertEqual(h['objtab'] + h['loader_size'], lx.entry_table_end())
                self.assertEqual(h['fpagetab'], h['objtab'] + h['loader_size'])
                self.assertEqual(h['frectab'], h['fpagetab'] + 4 * (h['mpages'] + 1))
                starts = lx.fixup_starts
                self.assertEqual(starts, sorted(starts))
                self.assertEqual(starts[0], 0)
                self.assertEqual(h['impmod'], h['frectab'] + starts[-1])
                # Imports are by ordinal only: the procedure name table holds
                # just its empty first entry, and the fixup section ends there.
                self.assertEqual(h['fpagetab'] + h['fixup_size'], h['impproc'] + 1)

    def test_names_and_imports(self):
        for exe, lx, _, module in programs():
            with self.subTest(program=exe):
                h = lx.h
                names, _ = lx.names(h['restab'], True)
                self.assertEqual(names[0], (module, 0), 'the module name comes first')
                self.assertEqual(lx.import_modules(), ['DOSCALLS'])
                self.assertEqual(h['impmodcnt'], 1)
                self.assertEqual(lx.data[lx.rel(h['impproc'])], 0,
                                 'the first import procedure name is the empty one')

    def test_fixups_are_those_of_the_relocations_on_every_page_they_touch(self):
        for exe, lx, elf, _ in programs():
            with self.subTest(program=exe):
                got = {}
                for page in range(lx.h['mpages']):
                    recs, left = lx.records(page)
                    self.assertEqual(left, 0, 'records fill the page entry exactly')
                    externals = [r[1] for r in recs]
                    self.assertEqual(externals, sorted(externals, reverse=True),
                                     'external fixups first on page %d' % (page + 1))
                    for srcoff, external, src, target in recs:
                        if external:
                            self.assertEqual(target[1], 1)
                            self.assertIn(target[2], DOSCALLS.values())
                        got[(page, srcoff)] = (src, target)
                self.assertEqual(got, expected_fixups(lx, elf))

    def test_straddling_fixture_has_fixups_across_both_boundaries(self):
        # Without this the test above would not see the case it guards.
        lx = load('tests/os2/STRADDLE.EXE')
        want = expected_fixups(lx, path('tests/os2/STRADDLE.elf'))
        crossing = sorted((key, v[1][0]) for key, v in want.items() if key[1] < 0)
        self.assertEqual(crossing, [((1, -2), 'internal'), ((2, -3), 'import')])

    def test_file_reads_an_lx_for_os2_console(self):
        for exe, _, _ in PROGRAMS:
            out = subprocess.run(['file', '-b', path(exe)], check=True,
                                 capture_output=True, text=True).stdout
            self.assertIn('LX for OS/2 (console)', out, exe)


class Refusals(unittest.TestCase):
    CASES = [  # fixture ELF, what the binder must say
        ('refused_undefined.elf', 'undefined symbol memcpy'),
        ('refused_pc16.elf', 'relocation type 21 at 0x10000 cannot be expressed'),
        ('refused_cross_object.elf', 'PC-relative reference at 0x10001 into another object'),
    ]

    def test_binder_refuses_what_an_lx_cannot_say(self):
        for elf, message in self.CASES:
            with self.subTest(elf=elf), tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, 'OUT.EXE')
                r = subprocess.run([sys.executable, BINDER, path('tests/os2/' + elf), out, 'OUT'],
                                   capture_output=True, text=True)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(out))


class DosStub(unittest.TestCase):
    """Started on DOS, the file says what it is and ends with status 1."""

    def test_dos_stub_in_dosbox(self):
        env = dict(os.environ, UNFLAG_BUILD=BUILD, UNFLAG_PROGRAM='UNFLAG2.EXE')
        with tempfile.TemporaryDirectory() as tmp:
            r = subprocess.run([os.path.join(ROOT, 'scripts', 'run'), 'dos'], cwd=tmp,
                               env=env, capture_output=True, timeout=300)
        if r.returncode == 125:
            self.skipTest('no DOS to run it on: ' + r.stderr.decode(errors='replace'))
        self.assertEqual((r.returncode, r.stdout), (1, b'This program needs OS/2.\r\n'))


if __name__ == '__main__':
    unittest.main()
