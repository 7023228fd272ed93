// RETURNS.EXE: an OS/2 program that returns from its entry instead of
// calling DosExit.  It gives back 7 when OS/2 started it as OS/2 starts an
// EXE: every general register 0, and on its stack a module handle, 0, the
// environment block and the command-line block, whose first string is not
// empty; 99 otherwise.
        .text
        .globl  os2_entry
os2_entry:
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
        movl    $7, %eax
1:      ret
