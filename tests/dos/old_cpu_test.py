"""UNFLAG.COM on a processor older than a 386: the start-up up to dos_386
must be code that an 8086 runs, and on an older processor it refuses with
its message on standard error and status 3.  DOSBox is a 386 or later, so
the check runs in copies that take the bits of FLAGS that it looks at
(dos_cpu_bits) as another processor gives them, under LOWMEM.COM, which
shows the child's status and standard error.

The build is $UNFLAG_BUILD (build/ at the project root by default)."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("UNFLAG_BUILD") or ROOT / "build")
COM = BUILD / "UNFLAG.COM"
ELF = BUILD / "dos" / "UNFLAG.elf"
LOAD = 0x100                    # where DOS puts the first byte of a .COM file

REFUSAL = b"UNFLAG needs an 80386 or later.\r\n"

# First bytes of instructions that an 8086 does not know: the 186's push
# and multiply of immediates, pusha, popa, bound, ins, outs, enter, leave
# and shifts by an immediate; the 286's arpl; the 386's FS, GS and size
# prefixes; and 0Fh, which opens every two-byte opcode (an 8086 would pop
# CS).
NOT_8086 = {0x0F, 0xC0, 0xC1, 0xC8, 0xC9, *range(0x60, 0x70)}
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}


def symbols():
    out = subprocess.run(["nm", str(ELF)], check=True, capture_output=True, text=True).stdout
    return {name: int(value, 16) for value, _, name in
            (line.split() for line in out.splitlines() if len(line.split()) == 3)}


def disassemble(start, stop):
    """(address, bytes, text) of each instruction of UNFLAG.COM in [start,
    stop), decoded as 8086 code."""
    out = subprocess.run(
        ["objdump", "-D", "-b", "binary", "-m", "i8086", "--insn-width=16",
         "--adjust-vma=%#x" % LOAD,
         "--start-address=%#x" % start, "--stop-address=%#x" % stop, str(COM)],
        check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)", line)
        if m:
            found.append((int(m.group(1), 16), bytes.fromhex(m.group(2)), m.group(3).strip()))
    return found


def run_under_lowmem(build, cwd):
    """UNFLAG.COM of build as the child of LOWMEM.COM with all the memory
    there is: (LOWMEM's status, its standard output)."""
    env = dict(os.environ, UNFLAG_BUILD=str(build), UNFLAG_PROGRAM="dos/LOWMEM.COM")
    p = subprocess.run([str(ROOT / "scripts" / "run"), "dos", "-", "D:\\UNFLAG.COM"],
                       cwd=cwd, env=env, capture_output=True, timeout=300)
    if p.returncode == 125:
        raise AssertionError("runner failed: " + p.stderr.decode(errors="replace"))
    return p.returncode, p.stdout


class OldProcessor(unittest.TestCase):
    def setUp(self):
        self.sym = symbols()
        self.work = Path(tempfile.mkdtemp(prefix="unflag-cpu-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def test_start_up_to_the_check_is_8086_code(self):
        start, verdict, end = self.sym["entry_point"], self.sym["dos_cpu_verdict"], self.sym["dos_386"]
        self.assertEqual(start, LOAD, "entry_point is not the first byte of the file")
        code = disassemble(start, end)
        self.assertTrue(code)
        self.assertEqual(code[-1][0] + len(code[-1][1]), end,
                         "the last instruction runs past dos_386")
        for at, raw, text in code:
            with self.subTest("%04x %s" % (at, text)):
                self.assertNotIn("bad", text)
                op = next(b for b in raw if b not in PREFIXES)
                self.assertNotIn(op, NOT_8086, "opcode %02Xh" % op)
                # No jump leaves the 8086 code except to dos_386.
                m = re.match(r"(j\w+|call|loop\w*)\s+0x([0-9a-f]+)$", text)
                if m:
                    self.assertTrue(start <= int(m.group(2), 16) <= end)
        # The decision is one short conditional jump to dos_386.
        at, raw, text = next(c for c in code if c[0] == verdict)
        self.assertTrue(0x70 <= raw[0] <= 0x7F and len(raw) == 2, text)
        self.assertEqual(verdict + 2 + (raw[1] ^ 0x80) - 0x80, end)

    def test_older_processor_is_refused(self):
        # A copy loads the top bits of FLAGS as each processor reads them
        # back, in place of masking them (and with an immediate, 25h, made a
        # move, B8h, of the same length): an 8086 keeps them set, a 286
        # clear; a 386 in real mode takes 7000h, and in virtual 8086 mode,
        # where POPF leaves IOPL (here 0) alone, 4000h.
        image = COM.read_bytes()
        at = self.sym["dos_cpu_bits"] - LOAD
        self.assertEqual(image[at:at + 3], b"\x25\x00\xf0", "no and $0xf000,%ax at dos_cpu_bits")
        (self.work / "run").mkdir()
        refused = b"child status 0003\r\n" + REFUSAL
        cases = [("8086", 0xF000, refused), ("286", 0x0000, refused),
                 ("386", 0x7000, None), ("386 V86", 0x4000, None)]
        for cpu, bits, want in cases:
            with self.subTest(cpu=cpu):
                build = self.work / cpu.replace(" ", "_")
                (build / "dos").mkdir(parents=True)
                forced = image[:at] + b"\xb8" + bits.to_bytes(2, "little") + image[at + 3:]
                (build / "UNFLAG.COM").write_bytes(forced)
                shutil.copy(BUILD / "dos" / "LOWMEM.COM", build / "dos")
                self.assert_run(build, want)
        with self.subTest(cpu="this one"):
            self.assert_run(BUILD, None)

    def assert_run(self, build, want):
        """The program of build refuses with the bytes want, or runs to its
        usage (status 6, nothing on standard error) when want is None; it
        leaves no file behind."""
        status, out = run_under_lowmem(build, self.work / "run")
        if want is None:
            self.assertTrue(out.startswith(b"UNFLAG - kill busy flags"), out[:80])
            out, want = out[out.index(b"child status"):], b"child status 0006\r\n"
        self.assertEqual((status, out), (0, want))
        self.assertEqual(os.listdir(self.work / "run"), [])


if __name__ == "__main__":
    unittest.main()
