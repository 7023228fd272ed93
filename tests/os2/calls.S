// CALLS.EXE: an OS/2 program that calls DOSCALLS and checks that they
// leave its stack alone, as OS/2's, which run on a stack of the system's,
// do.  It marks 256 bytes below its start frame, asks DosQueryModuleName
// for its file and writes the name with DosWrite, and ends with 0 when
// both calls succeeded and the marks below its own frames are all there;
// 1 when a call failed, 2 when a mark is gone, 3 when a call did not give
// back its segment registers FS and GS or its alignment check flag, which
// it sets at the start (its own accesses are all aligned).  The stack may be small:
// the program itself needs the marks' 256 bytes and the start frame.
        .text
        .globl  entry_point
entry_point:
        pushfl
        orl     $0x40000, (%esp)        // AC
        popfl
        movl    4(%esp), %ebx           // the module handle
        movl    %esp, %edi              // the marks: 256 bytes below
        subl    $256, %edi
        movl    $64, %ecx
        movl    $0x5A5A5A5A, %eax
        cld
        rep stosl

        pushl   $name                   // DosQueryModuleName(module, 260, name)
        pushl   $260
        pushl   %ebx
        call    DosQueryModuleName
        addl    $12, %esp
        testl   %eax, %eax
        jnz     failed
        call    check_marks

        movl    $name, %edi             // the name's length
        movl    $-1, %ecx
        xorl    %eax, %eax
        repne scasb
        notl    %ecx
        decl    %ecx

        pushl   $written                // DosWrite(1, name, length, &written)
        pushl   %ecx
        pushl   $name
        pushl   $1
        call    DosWrite
        addl    $16, %esp
        testl   %eax, %eax
        jnz     failed
        call    check_marks

        pushl   $0
        pushl   $1                      // EXIT_PROCESS
        call    DosExit

failed:
        pushl   $1
        pushl   $1
        call    DosExit

// The marks from 256 bytes below the start frame up to the deepest the
// program's own calls reach: four arguments and the return address below
// the frame, where this check's return address is too.
check_marks:
        pushfl
        testl   $0x40000, (%esp)
        popl    %eax
        jz      4f
        movw    %gs, %ax
        testw   %ax, %ax
        jnz     4f
        cmpl    $-1, %fs:0
        jne     4f
        leal    4(%esp), %edx           // the start frame
        leal    -24(%edx), %esi         // the highest mark left
        subl    $256, %edx              // the lowest
1:      cmpl    %edx, %esi
        jb      2f
        cmpl    $0x5A5A5A5A, (%esi)
        jne     3f
        subl    $4, %esi
        jmp     1b
2:      ret
3:      pushl   $2
        pushl   $1
        call    DosExit
4:      pushl   $3
        pushl   $1
        call    DosExit

        .bss
name:   .space  260
written:
        .long   0
