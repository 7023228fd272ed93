"""No call goes around the system: the code that ships holds no instruction
that reaches an operating system by another road than the one the program
is built on.  UNFLAGN.EXE, which wine runs natively, has no int 80h,
syscall or sysenter that could reach Linux under it, nor any other
interrupt.  UNFLAG.COM calls DOS by INT 21h only: no other interrupt, no
call to PSP:5 (CP/M's way into DOS; the COM's code segment is its PSP's)
or any far call, no syscall or sysenter, and no FE 38, the opcode of a
DOSBox callback, which only DOSBox's own code may run.

The instructions are objdump's (binutils): the .text of the archive's
UNFLAGN.EXE, and the code of the ELF that the build turns into the
archive's UNFLAG.COM, which must give that very image.  The check itself
is shown on small byte strings, one a fault."""

import re
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from release_run import BUILD, make_archive

# The interrupts that each program may make.
INTERRUPTS = {"windows": set(), "dos": {0x21}}
# objdump's decoding of each program's code.
MODE = {"windows": [], "dos": ["-M", "i8086"]}
# An instruction: address, bytes, mnemonic and operands.
LINE = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(\S*)\s*(.*)$")


def instructions(objdump_args):
    """(address, bytes, mnemonic, operands) of each instruction that
    objdump decodes with objdump_args."""
    p = subprocess.run(["objdump", "--insn-width=16", *objdump_args], check=True,
                       stdout=subprocess.PIPE, text=True)
    out = []
    for line in p.stdout.splitlines():
        m = LINE.match(line)
        if m:
            out.append((int(m.group(1), 16), bytes.fromhex(m.group(2)), m.group(3),
                        m.group(4)))
    return out


def interrupt(mnemonic, operands):
    """The number of the interrupt that an instruction makes, or None."""
    if mnemonic == "int":
        return int(operands.lstrip("$"), 16)
    return {"int3": 3, "into": 4, "int1": 1, "icebp": 1}.get(mnemonic)


def problems(system, code):
    """What in code (instructions()) goes around the system."""
    out = []
    following = b"".join(b for _, b, _, _ in code)
    at = 0
    for addr, raw, mnemonic, operands in code:
        def bad(why):
            out.append("%x: %s: %s" % (addr, (mnemonic + " " + operands).strip(), why))
        n = interrupt(mnemonic, operands)
        if mnemonic in ("syscall", "sysenter"):
            bad("a call of the processor's fast system call")
        elif n is not None and n not in INTERRUPTS[system]:
            bad("interrupt %02Xh" % n)
        elif system == "dos" and mnemonic in ("lcall", "ljmp"):
            bad("a far call or jump (PSP:5 would be CP/M's way into DOS)")
        elif system == "dos" and mnemonic in ("call", "jmp") and \
                re.match(r"(0x)?0*5\b", operands):
            bad("a call of PSP:5, CP/M's way into DOS")
        if system == "dos" and following[at:at + 2] == b"\xfe\x38":
            out.append("%x: fe 38: a DOSBox callback" % addr)
        at += len(raw)
    return out


def bytes_problems(system, data):
    """problems() of the instructions that data, a bare image, holds."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(data)
        f.flush()
        return problems(system, instructions(["-D", "-b", "binary", "-m", "i386",
                                              *MODE[system], f.name]))


# (system, bytes, what the check says of them)
ROWS = [
    ("dos", b"\xb4\x4c\xcd\x21", []),
    ("dos", b"\xcd\x80", ["0: int $0x80: interrupt 80h"]),
    ("dos", b"\x90\xcd\x2f", ["1: int $0x2f: interrupt 2Fh"]),
    ("dos", b"\xcc", ["0: int3: interrupt 03h"]),
    ("dos", b"\x0f\x34", ["0: sysenter: a call of the processor's fast system call"]),
    ("dos", b"\x9a\x05\x00\x34\x12",
     ["0: lcall $0x1234,$0x5: a far call or jump (PSP:5 would be CP/M's way into DOS)"]),
    ("dos", b"\xe8\x02\x00", ["0: call 0x5: a call of PSP:5, CP/M's way into DOS"]),
    ("dos", b"\x90\xfe\x38\x01\x00", ["1: fe 38: a DOSBox callback"]),
    ("windows", b"\x55\x89\xe5\x5d\xc3", []),
    ("windows", b"\xb8\x14\x00\x00\x00\xcd\x80", ["5: int $0x80: interrupt 80h"]),
    ("windows", b"\x0f\x05", ["0: syscall: a call of the processor's fast system call"]),
    ("windows", b"\xcd\x2e", ["0: int $0x2e: interrupt 2Eh"]),
]


class Code(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="unflag-code-")
        with zipfile.ZipFile(make_archive(Path(cls.scratch.name) / "dist")) as z:
            cls.shipped = {name: z.read(name) for name in ("UNFLAG.COM", "UNFLAGN.EXE")}

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_the_windows_program(self):
        exe = Path(self.scratch.name) / "UNFLAGN.EXE"
        exe.write_bytes(self.shipped["UNFLAGN.EXE"])
        code = instructions(["-d", "--section=.text", str(exe)])
        self.assertGreater(len(code), 1000)
        self.assertEqual(problems("windows", code), [])

    def test_the_dos_program(self):
        elf = BUILD / "dos" / "UNFLAG.elf"
        image = Path(self.scratch.name) / "UNFLAG.COM"
        subprocess.run(["objcopy", "-O", "binary", str(elf), str(image)], check=True)
        self.assertEqual(image.read_bytes(), self.shipped["UNFLAG.COM"],
                         "the ELF is not that of the shipped UNFLAG.COM")
        code = instructions(["-d", *MODE["dos"], str(elf)])
        self.assertGreater(len(code), 1000)
        self.assertEqual(problems("dos", code), [])

    def test_what_the_check_finds_in_bytes(self):
        for system, data, found in ROWS:
            with self.subTest(system=system, data=data.hex()):
                self.assertEqual(bytes_problems(system, data), found)


if __name__ == "__main__":
    unittest.main()
