// The entry of the .COM file, before any compiled code can run.
        .code16

// DOS enters at offset 100h with CS = DS = ES = SS = the program segment
// prefix.  Everything up to dos_386 must run on an 8086: it finds out
// whether the processor is a 386 or later, and refuses to go on when it is
// not, instead of hanging the machine on the first 386 instruction.
        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld

// Bits 12-15 of FLAGS tell the three apart: an 8086 or 8088 keeps all four
// set, a 286 in real mode keeps all four clear, a 386 or later lets a
// program set 12-14 (IOPL and NT) and keeps 15 clear.  Written with 12-14
// set and 15 clear, the four read back as 1000h to 7000h on a 386 or later
// only.  Less 1000h that range lies below 7000h, while a 286's 0 becomes
// F000h and an 8086's F000h E000h: one unsigned comparison decides.
        pushfw
        popw    %bx                     // FLAGS as DOS left them, put back below
        movw    %bx, %ax
        andw    $0x0fff, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %bx
        popfw
// The four bits as read back, and the one jump that decides on them
// (both named, so that each can be found in the image).
        .globl  dos_cpu_bits, dos_cpu_verdict
dos_cpu_bits:
        andw    $0xf000, %ax
        subw    $0x1000, %ax
        cmpw    $0x7000, %ax
dos_cpu_verdict:
        jb      dos_386

// Too old: the message on standard error and the status of the other
// start-up failures, with DOS 2 calls that an 8086 can make.
        movb    $0x40, %ah
        movw    $2, %bx
        movw    $old_cpu_len, %cx
        movw    $old_cpu, %dx
        int     $0x21
        movw    $0x4c03, %ax
        int     $0x21

// The compiled code addresses memory through 32-bit registers, so the
// upper halves of ESP and EBP must be zero; it also expects the direction
// flag clear and zeroed static data.
        .globl  dos_386
dos_386:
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
        calll   dos_startup
1:      calll   dos_no_memory

        .section .rodata
old_cpu:
        .ascii  "UNFLAG needs an 80386 or later.\r\n"
old_cpu_len = . - old_cpu

        .section .note.GNU-stack, "", @progbits
