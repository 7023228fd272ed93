/* UNFLAG2.EXE before the LX binder: three objects as OS/2 loads them, each
   at its own 64 KB boundary.  Object 1 is the code with the read-only
   data, object 2 the data and the zeroed data, object 3 the stack, which
   has no bytes in the file.  The relocations stay in the output (ld -q),
   so the binder can turn them into the LX fixups. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(entry_point)

stack_size = 0x10000;

SECTIONS
{
    . = 0x10000;
    .text : { *(.text .text.*) *(.rodata .rodata.*) }
    . = ALIGN(0x10000);
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
    . = ALIGN(0x10000);
    .stack (NOLOAD) : { . += stack_size; stack_top = .; }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.init_array* .ctors* .fini_array* .dtors*) }
}
