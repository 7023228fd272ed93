// The entry of the .COM file, before any compiled code can run.
        .code16

// DOS enters at offset 100h with CS = DS = ES = SS = the program segment
// prefix.  The compiled code addresses memory through 32-bit registers, so
// the upper halves of ESP and EBP must be zero; it also expects the
// direction flag clear and zeroed static data.
        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        movw    0x02, %ax               // PSP: first segment beyond our memory
        movw    %cs, %dx
        subw    %dx, %ax
        cmpw    $0x1000, %ax            // data and stack need the whole 64 KB
        jb      1f
        movl    $stack_top, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_start
1:      calll   dos_no_memory

        .section .note.GNU-stack, "", @progbits
