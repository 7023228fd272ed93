"""The LX loader on broken copies of the built UNFLAG2.EXE: each one fault
in the file, each refused before any of the program's code runs, with its
own line on standard error and status 125, nothing on standard output and
the outbound as it was.  And the loader runs the file's own bytes: a byte
changed in the banner text of UNFLAG2.EXE shows in what the program
prints; STRADDLE.EXE's fixups across page boundaries are applied; and
RETURNS.EXE, which returns from its entry, ends with what it returned.
The program's stack is its own: a stack pointer of 0 is its object's top,
a start frame that just fits runs, and CALLS.EXE finds its stack as it left
it after DOSCALLS, also on a stack of a few hundred bytes.  A trap in the
program (TRAPS.EXE) ends it with one line that names the trap and where it
happened, and status 126; so does a Linux call of its own, whichever way it
takes.  A read that Linux restarts after a stop goes on.

UNFLAG_BUILD names the build tree (lx_loader, UNFLAG2.EXE and the
fixtures of tests/os2/).
"""
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from lx_structure_test import BUILD, ROOT, Lx, path

sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
from harness import BANNER, USAGE  # noqa: E402

LOADER = path('lx_loader')


def put(data, at, fmt, value):
    struct.pack_into('<' + fmt, data, at, value)


def header(field, fmt, value):
    """A fault that sets a field of the LX header."""
    return lambda lx, d: put(d, lx.at + field, fmt, value)


def obj(index, field, value):
    """A fault that sets a field (0: size, 1: base, ...) of an object."""
    return lambda lx, d: put(d, lx.rel(lx.h['objtab']) + 24 * index + 4 * field, 'I', value)


def records(lx, page):
    """(file offset, source type, target flags) of each fixup record of a
    logical page, in the forms the binder writes."""
    d = lx.data
    at = lx.rel(lx.h['frectab']) + lx.fixup_starts[page]
    end = lx.rel(lx.h['frectab']) + lx.fixup_starts[page + 1]
    while at < end:
        src, flags = d[at], d[at + 1]
        yield at, src, flags
        size = 4 + 1
        if flags & 0x03 == 0:
            size += 4 if flags & 0x10 else 2
        else:
            size += 1 if flags & 0x80 else 2
            if flags & 0x04:
                size += 4 if flags & 0x20 else 2
        at += size


def first_record(lx, want):
    return next(r for p in range(lx.h['mpages']) for r in records(lx, p) if want(r))


def is_import8(r):
    return r[2] & 0x83 == 0x81


def set_ordinal(ordinal):
    """A fault that makes the first import with an 8-bit ordinal ask for
    another one."""
    def fault(lx, d):
        at = first_record(lx, is_import8)[0]
        d[at + 5] = ordinal
    return fault


def set_record(offset, value):
    """A fault that sets a byte of the first record of page 1."""
    def fault(lx, d):
        d[first_record(lx, lambda r: True)[0] + offset] = value
    return fault


def srcoff_of_import(value):
    def fault(lx, d):
        put(d, first_record(lx, is_import8)[0] + 2, 'h', value)
    return fault


def srcoff_on_page(page, value):
    """A fault that sets the source offset of the first record of a logical
    page (0-based)."""
    def fault(lx, d):
        put(d, next(records(lx, page))[0] + 2, 'h', value)
    return fault


def fixup_page_entry(index, change):
    """A fault that changes an entry of the fixup page table."""
    def fault(lx, d):
        i = index % len(lx.fixup_starts)
        put(d, lx.rel(lx.h['fpagetab']) + 4 * i, 'I', change(lx.fixup_starts[i]))
    return fault


def object_flags(index, add):
    return lambda lx, d: put(d, lx.rel(lx.h['objtab']) + 24 * index + 8, 'I',
                             lx.objects[index][2] | add)


def import_modules_past_4gb(lx, d):
    """The import module table copied into the DOS stub's padding at 0x70,
    and its offset from the LX header (at 0x80) made 0xFFFFFFF0: in 32 bits
    the two add up to 0x70."""
    at = lx.rel(lx.h['impmod'])
    d[0x70:0x79] = d[at:at + 9]
    put(d, lx.at + 0x70, 'I', 0xFFFFFFF0)


def truncate(keep):
    """A fault that cuts the file to keep(lx) bytes."""
    return lambda lx, d: d.__delitem__(slice(keep(lx), None))


def rename_import(name):
    def fault(lx, d):
        at = lx.rel(lx.h['impmod'])
        d[at + 1:at + 9] = name
    return fault


def pages_out_of_order(lx, d):
    """Object 1's last page made object 2's only page, so that the table
    lists object 1 first and its pages last."""
    pages = lx.objects[0][4]
    obj(0, 3, pages)(lx, d)
    obj(0, 4, 1)(lx, d)
    obj(1, 3, 1)(lx, d)
    obj(1, 4, 1)(lx, d)


def last_page_end(lx):
    off, size, _ = lx.pages[-1]
    return lx.h['datapage'] + (off << lx.h['page_shift']) + size


FAR = 0x7FFFF000        # an offset far beyond the file

# (name, fault, what the loader says after "cannot start: ")
CASES = [
    ('wrong MZ signature', lambda lx, d: d.__setitem__(slice(0, 2), b'ZM'),
     'no MZ or LX signature at the start'),
    ('wrong LX signature', lambda lx, d: d.__setitem__(slice(lx.at, lx.at + 2), b'LE'),
     'no LX signature at offset 0x80'),
    ('header cut short', truncate(lambda lx: lx.at + 0x40), 'the LX header lies outside the file'),
    ('last page cut short', truncate(lambda lx: last_page_end(lx) - 1),
     'page %(pages)d lies outside the file'),
    ('object table outside the file', header(0x40, 'I', FAR),
     'the object table lies outside the file'),
    ('page map outside the file', header(0x48, 'I', FAR),
     'the object page map lies outside the file'),
    ('page outside the file', lambda lx, d: put(d, lx.rel(lx.h['objmap']), 'I', FAR),
     'page 1 lies outside the file'),
    ('fixup page table outside the file', header(0x68, 'I', FAR),
     'the fixup page table lies outside the file'),
    ('fixup records outside the file', header(0x6C, 'I', FAR),
     'the fixup record table lies outside the file'),
    ('import module table outside the file', header(0x70, 'I', FAR),
     'the import module table lies outside the file'),
    ('entry beyond its object', header(0x1C, 'I', 0x00FFFFFF), 'the entry lies outside its object'),
    ('entry in no object', header(0x18, 'I', 9), 'the entry names object 9, which does not exist'),
    ('entry in the data', header(0x18, 'I', 2), 'the entry lies in an object that is not code'),
    ('stack beyond its object', header(0x24, 'I', 0x10004), 'the stack lies outside its object'),
    ('start frame below its stack', header(0x24, 'I', 16), 'the start frame does not fit the stack'),
    ('stack in no object', header(0x20, 'I', 0), 'the stack names object 0, which does not exist'),
    ('module without pages', header(0x14, 'I', 0),
     "object 1's pages 1 to %(code_pages)d lie beyond the module's 0 pages"),
    ('page map beyond the pages', obj(0, 3, 3),
     "object 1's pages 3 to %(code_pages_plus_2)d lie beyond the module's %(pages)d pages"),
    ('object too large to map', obj(1, 0, 0x7FFFFFFF),
     'object 2 of 0x7fffffff bytes is too large to map'),
    ('object beyond the arena', obj(2, 1, 0x7FFF0000),
     'object 3 at 0x7fff0000 does not lie in 0x10000 to 0x20000000'),
    ('objects overlapping', obj(1, 1, 0x10000), 'objects 1 and 2 overlap'),
    ('import from another module', rename_import(b'KBDCALLS'),
     'it imports from KBDCALLS, not DOSCALLS'),
    ('import from DOSCALLS in lower case', rename_import(b'doscalls'),
     'it imports from doscalls, not DOSCALLS'),
    ('DOS program by its relocation table', lambda lx, d: put(d, 0x18, 'H', 0x1C),
     "the DOS header's relocation table at 0x1c makes it a DOS program"),
    ('new-format relocation table offset above 40h', lambda lx, d: put(d, 0x18, 'H', 0x41),
     "the DOS header's relocation table at 0x41 makes it a DOS program"),
    ('objects not in the order of their pages', pages_out_of_order,
     'objects 1 and 2 are not in the order of their pages'),
    ('reserved object flag 0800h', object_flags(0, 0x800), "object 1's flag 0x800 is reserved"),
    ('reserved object flag 80000000h', object_flags(2, 0x80000000),
     "object 3's flag 0x80000000 is reserved"),
    ('I/O privilege of an alias object', object_flags(1, 0x8000),
     "object 2's flag 0x8000 is for 16:16 alias objects only"),
    ('ordinal not provided', set_ordinal(200), 'DOSCALLS ordinal 200 is not provided'),
    ('16:32 pointer fixup', set_record(0, 0x06),
     'page 1 has a fixup of source type 0x6, which the loader does not know'),
    ('source list fixup', set_record(0, 0x27),
     'page 1 has a fixup of source type 0x27, which the loader does not know'),
    ('import by name', set_record(1, 0x02),
     'page 1 has a fixup with target flags 0x2, which the loader does not know'),
    ('fixup out of its object', srcoff_of_import(-0x8000),
     'a fixup of page 1 lies outside its object'),
    ('import module table past 4 GB', import_modules_past_4gb,
     'the import module table lies outside the file'),
    ('fixup before its page', srcoff_on_page(1, -4), 'a fixup of page 2 lies outside its page'),
    ('fixup beyond its page', srcoff_on_page(0, 0x1000),
     'a fixup of page 1 lies outside its page'),
    ('objects claiming the same pages', lambda lx, d: (obj(1, 3, 1)(lx, d), obj(1, 4, 1)(lx, d)),
     'objects 1 and 2 claim the same pages'),
    ('fixup page table entry past the file', fixup_page_entry(1, lambda v: FAR),
     'the fixup record table lies outside the file'),
    ('fixup page table not beginning at 0', fixup_page_entry(0, lambda v: 1),
     'the fixup page table does not begin at 0'),
    ('fixup page table ending before the records', fixup_page_entry(-1, lambda v: v - 1),
     'the fixup page table does not end where the fixup record table does'),
    ('library initialization in a program', header(0x10, 'I', 0x204),
     'module flag 0x4 is not valid for a program'),
    ('library termination in a program', header(0x10, 'I', 0x40000200),
     'module flag 0x40000000 is not valid for a program'),
    ('reserved module flag', header(0x10, 'I', 0x201), 'module flag 0x1 is reserved'),
    ('undefined module flag', header(0x10, 'I', 0x1000200), 'module flag 0x1000000 is reserved'),
    ('reserved field of an object', obj(0, 5, 1), "object 1's reserved field is not 0"),
    ('resident object', object_flags(1, 0x200),
     "object 2 is resident, which only a device driver's can be"),
    ('iterated pages apart', header(0x4C, 'I', 0x1000),
     'the iterated pages do not lie with the data pages'),
    ('import procedure table not beginning empty',
     lambda lx, d: d.__setitem__(lx.rel(lx.h['impproc']), 1),
     'the import procedure name table does not begin with an empty entry'),
]


class BrokenFiles(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(path('UNFLAG2.EXE'), 'rb') as f:
            cls.good = f.read()
        lx = Lx(cls.good)
        cls.lx = lx
        code_pages = lx.objects[0][4]
        cls.facts = {'pages': lx.h['mpages'], 'code_pages': code_pages,
                     'code_pages_plus_2': code_pages + 2}

    def tree(self):
        """A line that crashed: its session flag and a stale flag, which a
        program that ran would delete."""
        tmp = tempfile.TemporaryDirectory(prefix='unflag-loader-')
        self.addCleanup(tmp.cleanup)
        os.mkdir(os.path.join(tmp.name, 'OUT'))
        for rel, text in (('BUSY.1', b'AKA 2:100/1\r\n'), ('OUT/00640001.BSY', b'')):
            p = os.path.join(tmp.name, rel)
            with open(p, 'wb') as f:
                f.write(text)
            os.utime(p, (1773144000, 1773144000))
        return tmp.name

    def run_loader(self, exe, cwd, *args):
        return subprocess.run([LOADER, exe, *args], cwd=cwd, capture_output=True, timeout=60)

    def test_the_good_file_runs(self):
        cwd = self.tree()
        exe = os.path.join(cwd, 'UNFLAG2.EXE')
        with open(exe, 'wb') as f:
            f.write(self.good)
        r = self.run_loader(exe, cwd, 'BUSY.1 2 OUT')
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, BANNER, b''))
        self.assertEqual(os.listdir(os.path.join(cwd, 'OUT')), [])

    def test_each_fault_is_refused_with_its_own_message(self):
        for name, fault, message in CASES:
            with self.subTest(name):
                cwd = self.tree()
                data = bytearray(self.good)
                fault(self.lx, data)
                self.assertNotEqual(bytes(data), self.good)
                exe = os.path.join(cwd, 'UNFLAG2.EXE')
                with open(exe, 'wb') as f:
                    f.write(data)
                r = self.run_loader(exe, cwd, 'BUSY.1 2 OUT')
                want = '%s: cannot start: %s\n' % (exe, message % self.facts)
                self.assertEqual((r.returncode, r.stderr.decode(), r.stdout),
                                 (125, want, b''))
                self.assertEqual(sorted(os.listdir(cwd)), ['BUSY.1', 'OUT', 'UNFLAG2.EXE'])
                self.assertEqual(os.listdir(os.path.join(cwd, 'OUT')), ['00640001.BSY'])

    def test_a_fixup_page_table_out_of_order(self):
        # Page 1's records must read well before page 2's entry is looked
        # at, so this takes a file of more than two pages: STRADDLE.EXE.
        with open(path('tests/os2/STRADDLE.EXE'), 'rb') as f:
            good = f.read()
        lx = Lx(good)
        self.assertGreater(lx.h['mpages'], 2)
        data = bytearray(good)
        put(data, lx.rel(lx.h['fpagetab']) + 8, 'I', lx.fixup_starts[1] - 1)
        cwd = self.tree()
        exe = os.path.join(cwd, 'STRADDLE.EXE')
        with open(exe, 'wb') as f:
            f.write(data)
        r = self.run_loader(exe, cwd)
        want = '%s: cannot start: the fixup page table is out of order at page 2\n' % exe
        self.assertEqual((r.returncode, r.stderr.decode(), r.stdout), (125, want, b''))

    def test_a_fixup_across_pages_needs_a_record_on_both(self):
        # STRADDLE.EXE's pointer at 0FFEh has a record on page 1 at 0FFEh
        # and one on page 2 at -2; either moved into its page leaves the
        # other alone, and a twin with another target disagrees.
        def straddler(page, lx):
            return next(r[0] for r in records(lx, page)
                        if struct.unpack_from('<h', lx.data, r[0] + 2)[0] in (0xFFE, -2))

        def move(page):
            return lambda lx, d: put(d, straddler(page, lx) + 2, 'h', 0x10)

        def retarget(lx, d):
            d[straddler(1, lx) + 5] += 4    # the low byte of the target offset
        for name, fault, message in (
                ('on page 2 only', move(0),
                 'a fixup across pages 1 and 2 has a record on page 2 only'),
                ('on page 1 only', move(1),
                 'a fixup across pages 1 and 2 has a record on page 1 only'),
                ('twins that differ', retarget,
                 'the two records of a fixup across pages 1 and 2 differ')):
            with self.subTest(name):
                cwd = self.tree()
                exe = patched(cwd, 'STRADDLE.EXE', fault)
                r = self.run_loader(exe, cwd)
                want = '%s: cannot start: %s\n' % (exe, message)
                self.assertEqual((r.returncode, r.stderr.decode(), r.stdout), (125, want, b''))

    def test_a_program_outside_the_drives_sweeps_a_tree_on_c(self):
        # The release unpacked apart from drive C:'s folder: the program
        # gets a drive of its own for its path, and sweeps as ever.
        cwd = self.tree()
        with tempfile.TemporaryDirectory() as bin_dir:
            exe = os.path.join(bin_dir, 'UNFLAG2.EXE')
            with open(exe, 'wb') as f:
                f.write(self.good)
            r = subprocess.run([LOADER, exe, 'BUSY.1 2 OUT'], cwd=cwd, capture_output=True,
                               timeout=60, env=dict(os.environ, OS2LINUX_DRIVE_C=cwd))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, BANNER, b''))
        self.assertEqual(sorted(os.listdir(cwd)), ['BUSY.1', 'OUT'])
        self.assertEqual(os.listdir(os.path.join(cwd, 'OUT')), [])

    def test_a_file_that_is_missing_or_not_a_file(self):
        cwd = self.tree()
        for exe, message in ((os.path.join(cwd, 'NONE.EXE'), 'No such file or directory'),
                             (cwd, 'not a file')):
            with self.subTest(exe):
                r = self.run_loader(exe, cwd, 'BUSY.1 2 OUT')
                self.assertEqual((r.returncode, r.stderr.decode(), r.stdout),
                                 (125, '%s: cannot start: %s\n' % (exe, message), b''))
        self.assertEqual(os.listdir(os.path.join(cwd, 'OUT')), ['00640001.BSY'])


class OwnBytes(unittest.TestCase):

    def test_a_byte_changed_in_the_banner_shows_in_the_output(self):
        with open(path('UNFLAG2.EXE'), 'rb') as f:
            data = f.read()
        text = b' - kill busy flags after crash.'
        self.assertEqual(data.count(text), 1)
        changed = text.replace(b'kill', b'Kill')
        with tempfile.TemporaryDirectory() as tmp:
            exe = os.path.join(tmp, 'UNFLAG2.EXE')
            with open(exe, 'wb') as f:
                f.write(data.replace(text, changed))
            r = subprocess.run([LOADER, exe], cwd=tmp, capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (6, b''))
        self.assertEqual(r.stdout, BANNER.replace(text, changed) + USAGE)

    def test_fixups_across_page_boundaries_are_applied(self):
        # STRADDLE.EXE ends with 42 when both of its straddling fixups hold
        # what they should.
        r = subprocess.run([LOADER, path('tests/os2/STRADDLE.EXE')], capture_output=True,
                           timeout=60)
        self.assertEqual((r.returncode, r.stderr), (42, b''))

    def test_a_return_from_the_entry_ends_with_its_value(self):
        # RETURNS.EXE gives back 7 when it found OS/2's four arguments and
        # every register 0.
        r = subprocess.run([LOADER, path('tests/os2/RETURNS.EXE')], capture_output=True,
                           timeout=60)
        self.assertEqual((r.returncode, r.stderr), (7, b''))


def patched(tmp, program, *faults):
    """A copy of a program of tests/os2 in tmp with the faults applied."""
    with open(path('tests/os2/' + program), 'rb') as f:
        data = bytearray(f.read())
    lx = Lx(bytes(data))
    for fault in faults:
        fault(lx, data)
    exe = os.path.join(tmp, program)
    with open(exe, 'wb') as f:
        f.write(data)
    return exe


def stack_object(fault):
    """A fault applied to the header's stack object: fault(lx, data, index)."""
    return lambda lx, d: fault(lx, d, lx.h['esp_obj'] - 1)


def esp(value):
    return header(0x24, 'I', value)


class Stacks(unittest.TestCase):

    def run_program(self, program, *faults):
        with tempfile.TemporaryDirectory() as tmp:
            exe = patched(tmp, program, *faults)
            r = subprocess.run([LOADER, exe], cwd=tmp, capture_output=True, timeout=60)
        return r.returncode, r.stderr, r.stdout

    def test_a_stack_pointer_of_0_is_the_top_of_its_object(self):
        self.assertEqual(self.run_program('RETURNS.EXE', esp(0)), (7, b'', b''))

    def test_unflag2_runs_on_a_stack_pointer_of_0(self):
        with open(path('UNFLAG2.EXE'), 'rb') as f:
            data = bytearray(f.read())
        lx = Lx(bytes(data))
        self.assertEqual(lx.h['esp'], lx.objects[lx.h['esp_obj'] - 1][0])
        esp(0)(lx, data)
        with tempfile.TemporaryDirectory() as tmp:
            exe = os.path.join(tmp, 'UNFLAG2.EXE')
            with open(exe, 'wb') as f:
                f.write(data)
            r = subprocess.run([LOADER, exe], cwd=tmp, capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (6, b''))
        self.assertEqual(r.stdout, BANNER + USAGE)

    def test_a_start_frame_that_just_fits_runs(self):
        # The five words of the start frame are all the stack holds below
        # ESP; the return from the entry ends the program on the loader's.
        self.assertEqual(self.run_program('RETURNS.EXE', esp(20)), (7, b'', b''))

    def test_doscalls_leave_the_program_stack_alone(self):
        # CALLS.EXE ends with 2 if a DOSCALL wrote below its frames.
        for name, faults in (('as built', ()),
                             ('on a stack of 512 bytes', (stack_object(
                                 lambda lx, d, i: put(d, lx.rel(lx.h['objtab']) + 24 * i, 'I',
                                                      512)), esp(0)))):
            with self.subTest(name):
                status, err, out = self.run_program('CALLS.EXE', *faults)
                self.assertEqual((status, err), (0, b''))
                self.assertTrue(out.startswith(b'C:\\') and out.endswith(b'\\CALLS.EXE'), out)

    def test_a_program_on_no_drive_gets_the_last_free_letter(self):
        # CALLS.EXE writes its module name: its folder lies outside
        # drive C:'s, so it is the root of a drive that nobody gave.
        with tempfile.TemporaryDirectory() as c, tempfile.TemporaryDirectory() as z:
            for given, name in (({}, b'Z:\\CALLS.EXE'),
                                ({'OS2LINUX_DRIVE_Z': z}, b'Y:\\CALLS.EXE')):
                with self.subTest(name):
                    env = dict(os.environ, OS2LINUX_DRIVE_C=c, **given)
                    r = subprocess.run([LOADER, path('tests/os2/CALLS.EXE')], cwd=c, env=env,
                                       capture_output=True, timeout=60)
                    self.assertEqual((r.returncode, r.stderr, r.stdout), (0, b'', name))


# (argument of TRAPS.EXE, the trap and where it happens)
TRAPS = [
    ('d', '0000 at 0001:00000100'),
    ('i', '0006 at 0001:00000200'),
    ('g', '000D at 0001:00000300'),
    ('p', '000E at 0001:00000400'),
    ('n', '000E at 00001000'),
    ('x', '000E at 0002:00000000'),
    ('b', '0003 at 0001:00000501'),
    ('a', '0011 at 0001:00000600'),
    ('l', '000D at 0001:00000700'),
    ('u', '000D at 0001:00000A00'),
    ('w', '000D at 0001:00000B10'),
    ('c', '000D at 0001:00000C00'),
    ('r', '000E at 0001:00001000'),
]


class Traps(unittest.TestCase):

    def test_a_trap_ends_the_program_with_its_line(self):
        exe = path('tests/os2/TRAPS.EXE')
        for arg, trap in TRAPS:
            with self.subTest(arg):
                r = subprocess.run([LOADER, exe, arg], capture_output=True, timeout=60)
                self.assertEqual((r.returncode, r.stderr.decode(), r.stdout),
                                 (126, '%s: trap %s\n' % (exe, trap), b''))

    def test_fast_linux_calls_are_traps(self):
        # Of syscall and sysenter the processor refuses one for a 32-bit
        # program (0006 at the instruction); the other reaches Linux, which
        # makes it a 000D at a place of its own.  Neither runs the exit(0).
        exe = path('tests/os2/TRAPS.EXE')
        for arg, place in (('y', '0001:00000800'), ('e', '0001:00000900')):
            with self.subTest(arg):
                r = subprocess.run([LOADER, exe, arg], capture_output=True, timeout=60)
                self.assertEqual((r.returncode, r.stdout), (126, b''))
                self.assertRegex(r.stderr.decode(), r'^%s: trap (0006 at %s|000D at [0-9A-F]{8})\n$'
                                 % (re.escape(exe), place))

    def test_a_quick_call_without_the_token_is_a_trap(self):
        # With the byte cleared, a write by its number, which the loader
        # makes through the vDSO's entry with its token, made by the program
        # without the token: by syscall or sysenter, one of which Linux
        # lands in the vDSO, or through the vDSO's entry itself.  Each is
        # refused (000D in the vDSO; 0006 where the processor refuses the
        # instruction), and nothing is written.
        exe = path('tests/os2/TRAPS.EXE')
        landed = []
        for arg, place in (('f', '0001:00000D00'), ('s', '0001:00000E00'), ('v', None)):
            with self.subTest(arg):
                r = subprocess.run([LOADER, exe, arg], capture_output=True, timeout=60)
                line = r.stderr.decode()
                self.assertEqual((r.returncode, r.stdout), (126, b''))
                refused = '0006 at %s|' % place if place else ''
                self.assertRegex(line, r'^%s: trap (%s000D at [0-9A-F]{8})\n$'
                                 % (re.escape(exe), refused))
                if place and '000D' in line:
                    landed.append(arg)
        self.assertEqual(len(landed), 1, 'one of syscall and sysenter reaches Linux: %s' % landed)

    def test_traps_runs_without_one(self):
        r = subprocess.run([LOADER, path('tests/os2/TRAPS.EXE'), 'quiet'], capture_output=True,
                           timeout=60)
        self.assertEqual((r.returncode, r.stderr), (3, b''))


class Restarts(unittest.TestCase):

    def test_a_read_that_linux_restarts_goes_on(self):
        # A stop and a continue while the program waits in a DosRead of CON
        # make Linux restart the read, which the loader made through the
        # vDSO's entry: Linux makes it again by the int 80h in the vDSO,
        # with the loader's token as it took it, and the program reads on
        # and ends as it would have.
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, 'OUTBOUND'))

            def run(stop):
                p = subprocess.Popen([LOADER, path('UNFLAG2.EXE'), 'CON', '2', 'OUTBOUND'],
                                     cwd=d, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                try:
                    if stop:
                        wait_for(p, lambda: waits_in_read(p.pid))
                        os.kill(p.pid, signal.SIGSTOP)
                        wait_for(p, lambda: state(p.pid) == 'T')
                        os.kill(p.pid, signal.SIGCONT)
                    out, err = p.communicate(b'AKA 2:100/1\r\n', timeout=60)
                finally:
                    p.kill()
                    p.wait()
                return p.returncode, out, err

            plain = run(False)
            self.assertEqual((plain[0], plain[2]), (0, b''))
            self.assertEqual(run(True), plain)


def state(pid):
    """The state letter of process pid (R, S, T, ...)."""
    with open('/proc/%d/stat' % pid) as f:
        return f.read().rsplit(')', 1)[1].split()[0]


def waits_in_read(pid):
    """Whether process pid sleeps in a read(2) (i386 call 3)."""
    with open('/proc/%d/syscall' % pid) as f:
        return state(pid) == 'S' and f.read().split()[0] == '3'


def wait_for(p, ready, seconds=60):
    """Waits until ready() while process p runs."""
    deadline = time.monotonic() + seconds
    while not ready():
        if p.poll() is not None or time.monotonic() > deadline:
            raise AssertionError('the program never got there')
        time.sleep(0.01)


if __name__ == '__main__':
    unittest.main()
