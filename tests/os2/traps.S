// TRAPS.EXE ARG: an OS/2 program that makes the processor trap, in the way
// that the first letter of its argument names, at a fixed place of its
// code:
//   d  a divide by 0 at 0001:00000100 (trap 0000)
//   i  an invalid opcode at 0001:00000200 (trap 0006)
//   g  a privileged instruction at 0001:00000300 (trap 000D)
//   p  a read of an address that no object holds, at 0001:00000400 (000E)
//   n  a jump to that address, 00001000, which faults there (000E)
//   x  a jump into its data, which cannot be run, 0002:00000000 (000E)
//   b  a breakpoint at 0001:00000500, reported after it as the processor
//      does (trap 0003 at 0001:00000501)
// Any other argument (q, say) ends it with 3.
        .text
        .globl  os2_entry
os2_entry:
        movl    16(%esp), %esi          // the command line: skip the name
1:      lodsb
        testb   %al, %al
        jnz     1b
        movb    (%esi), %al
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        movl    $0x1000, %ebx           // below every object
        cmpb    $'d', %al
        je      divide
        cmpb    $'i', %al
        je      invalid
        cmpb    $'g', %al
        je      privileged
        cmpb    $'p', %al
        je      unmapped
        cmpb    $'n', %al
        jne     2f
        jmp     *%ebx
2:      cmpb    $'x', %al
        jne     3f
        movl    $in_data, %eax
        jmp     *%eax
3:      cmpb    $'b', %al
        je      breakpoint
        pushl   $3
        pushl   $1                      // EXIT_PROCESS
        call    DosExit

        .org    0x100, 0xCC
divide: divl    %ecx
        .org    0x200, 0xCC
invalid:
        ud2
        .org    0x300, 0xCC
privileged:
        hlt
        .org    0x400, 0xCC
unmapped:
        movl    (%ebx), %eax
        hlt
        .org    0x500, 0xCC
breakpoint:
        int3
        hlt

        .data
in_data:
        ret
