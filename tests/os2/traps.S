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
//   a  with the alignment check flag set, a read of a word at an odd
//      address, 0001:00000600 (trap 0011)
//   l  a Linux system call by int 80h, exit(0), at 0001:00000700 (000D)
//   y  the same by syscall at 0001:00000800, and
//   e  by sysenter at 0001:00000900: the processor refuses the one that
//      it does not have for a 32-bit program (trap 0006 there), and the
//      other is a 000D at a place that the processor does not keep
//   u  the same by int 80h at 0001:00000A00, once it has cleared the
//      loader's byte that tells Linux that the program runs (000D still)
//   w  with that byte cleared, a 64-bit call from a 64-bit code segment,
//      number 119, i386's sigreturn but x86-64's setresgid(-1, -1, -1):
//      000D at 0001:00000B10, behind its syscall (a call that reached
//      Linux would come back and fault at the hlt behind, 0001:00000B11)
// and, with that byte cleared, a write of a line to standard output,
// one of the calls that the loader makes through the vDSO's entry with a
// token of its own as the sixth argument, made with 0 there instead:
//   c  by int 80h at 0001:00000C00 (000D),
//   f  by syscall at 0001:00000D00 and
//   s  by sysenter at 0001:00000E00, as the vDSO's entry makes them (the
//      sixth argument on the stack): one is a 0006 there, the other a
//      000D at the place in the vDSO where Linux lands it,
//   v  through the vDSO's entry itself, which the loader keeps at
//      40041000h, at 0001:00000F00 (000D at that place in the vDSO);
//   a call that reached Linux would print the line, come back and fault
//   at the hlt behind its instruction
//   r  a write of its own address over that entry, at 0001:00001000
//      (000E: the loader's calls, token in hand, cannot be aimed at it)
// Any other argument (q, say) ends it with 3.
        .text
        .globl  entry_point
entry_point:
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
        movl    $1, %eax                // Linux's exit, with status 0
        xorl    %ebx, %ebx
        cmpb    $'l', (%esi)
        je      via_int80
        cmpb    $'a', (%esi)
        je      misaligned
        cmpb    $'y', (%esi)
        je      fast_call
        cmpb    $'e', (%esi)
        je      fast_enter
        cmpb    $'u', (%esi)
        je      undispatched
        cmpb    $'w', (%esi)
        je      wide
        cmpb    $'c', (%esi)
        je      fast_by_int80
        cmpb    $'f', (%esi)
        je      fast_by_syscall
        cmpb    $'s', (%esi)
        je      fast_by_sysenter
        cmpb    $'v', (%esi)
        je      fast_by_vdso
        cmpb    $'r', (%esi)
        je      aim_vdso_entry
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
        .org    0x5F0, 0xCC
misaligned:
        pushfl
        orl     $0x40000, (%esp)        // AC
        popfl
        movl    $in_data + 1, %ebx
        jmp     1f
        .org    0x600, 0xCC
1:      movl    (%ebx), %eax
        hlt
        .org    0x700, 0xCC
via_int80:
        int     $0x80
        hlt
        .org    0x800, 0xCC
fast_call:
        syscall
        hlt
        .org    0x900, 0xCC
fast_enter:
        sysenter
        hlt
// The loader's syscall-dispatch byte, 28 bytes below the top of its
// DOSCALLS' stack at 40041000h (runners/os2/lx_loader.cpp): 0 lets Linux
// calls through.
dispatch_byte = 0x40041000 - 28
        .org    0x9F0, 0xCC
undispatched:
        movb    $0, dispatch_byte
        jmp     1f
        .org    0xA00, 0xCC
1:      int     $0x80
        hlt
        .org    0xAF0, 0xCC
wide:   movb    $0, dispatch_byte
        ljmp    $0x33, $2f              // Linux's 64-bit user code segment
        .org    0xB00, 0xCC
        .code64
2:      movl    $119, %eax
        orl     $-1, %edi
        orl     $-1, %esi
        orl     $-1, %edx
        .org    0xB0E, 0xCC
        syscall
        nop
        hlt
        .code32

// Linux's write(1, reached, its size) in EAX, EBX, ECX and EDX, 0 in
// EBP, and the byte cleared.
        .org    0xB40, 0xCC
write_undispatched:
        movb    $0, dispatch_byte
        movl    $4, %eax
        movl    $1, %ebx
        movl    $reached, %ecx
        movl    $reached_size, %edx
        xorl    %ebp, %ebp
        ret
        .org    0xBF0, 0xCC
fast_by_int80:
        call    write_undispatched
        jmp     1f
        .org    0xC00, 0xCC
1:      int     $0x80
        hlt
// The frame of the vDSO's entry: where the call comes back, ECX, EDX and
// the sixth argument; Linux lands the call in the vDSO, which returns
// through that frame.
        .org    0xCE0, 0xCC
fast_by_syscall:
        call    write_undispatched
        pushl   $2f
        pushl   %ecx
        pushl   %edx
        pushl   %ebp
        movl    %ecx, %ebp              // syscall's ECX is its return address
        jmp     1f
        .org    0xD00, 0xCC
1:      syscall
2:      hlt
        .org    0xDE0, 0xCC
fast_by_sysenter:
        call    write_undispatched
        pushl   $2f
        pushl   %ecx
        pushl   %edx
        pushl   %ebp
        movl    %esp, %ebp              // sysenter keeps no ESP
        jmp     1f
        .org    0xE00, 0xCC
1:      sysenter
2:      hlt
// The vDSO's entry, in the loader's read-only page above the top of its
// DOSCALLS' stack.
vdso_entry = 0x40041000
        .org    0xEF0, 0xCC
fast_by_vdso:
        call    write_undispatched
        jmp     1f
        .org    0xF00, 0xCC
1:      call    *vdso_entry
        hlt
        .org    0x1000, 0xCC
aim_vdso_entry:
        movl    $aim_vdso_entry, vdso_entry
        hlt

        .data
in_data:
        ret
        .byte   0, 0, 0, 0
reached:
        .ascii  "the call reached Linux\r\n"
reached_size = . - reached
