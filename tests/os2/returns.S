// RETURNS.EXE: an OS/2 program that returns from its entry instead of
// calling DosExit.  It gives back 7 when OS/2 started it as OS/2 starts an
// EXE: every general register 0, and on its stack a module handle, 0, the
// environment block and the command-line block, whose first string is not
// empty; GS 0 and FS its thread information block, which registers no
// exception handler (-1), holds its stack's bounds and names thread 1 in
// its second part; 99 otherwise.
        .text
        .globl  entry_point
entry_point:
        orl     %ebx, %eax
        orl     %ecx, %eax
        orl     %edx, %eax
        orl     %esi, %eax
        orl     %edi, %eax
        orl     %ebp, %eax
        movl    $99, %eax
        jnz     1f
        cmpl    $0, 4(%esp)             // the module handle
        je      1f
        cmpl    $0, 8(%esp)             // reserved: 0
        jne     1f
        cmpl    $0, 12(%esp)            // the environment block
        je      1f
        movl    16(%esp), %ecx          // the command-line block
        cmpb    $0, (%ecx)
        je      1f
        movw    %gs, %cx
        testw   %cx, %cx
        jnz     1f
        cmpl    $-1, %fs:0              // the exception handler chain
        jne     1f
        cmpl    %esp, %fs:4             // the stack's base
        ja      1f
        cmpl    %esp, %fs:8             // and its end
        jb      1f
        movl    %fs:12, %ecx            // the second part: thread 1
        cmpl    $1, (%ecx)
        jne     1f
        movl    $7, %eax
1:      ret
