/* The tiny model: one 64 KB segment, the PSP at 0, the code at 100h, then
   read-only data, data and the zeroed data, with the stack at the top. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(entry_point)

stack_size = 0x1000;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

stack_top = 0xFFFC;

ASSERT(SIZEOF(.init_array) == 0, "static constructors would never run")
ASSERT(__bss_end + stack_size <= stack_top, "data and stack do not fit in 64 KB")
