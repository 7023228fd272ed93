// POINTERS.EXE ARG: an OS/2 program that hands one DOSCALL a pointer that
// OS/2 would not take, as the first letter of its argument says:
//   n  DosDelete of a name at 00001000, where no object lies
//   b  DosWrite of 4 bytes from 00001000
//   c  DosWrite whose count goes into its own code, which is read-only
//   t  DosQueryHType whose type goes to 00001000
//   m  DosQueryModuleName into a buffer that runs past its data object
// Any other argument (k, say) writes "ok" with DosWrite and ends with 0;
// a DOSCALL that answers a bad pointer instead of trapping ends it with 1.
        .text
        .globl  entry_point
entry_point:
        movl    16(%esp), %esi          // the command line: skip the name
1:      lodsb
        testb   %al, %al
        jnz     1b
        movb    (%esi), %al
        movl    $0x1000, %ebx           // below every object
        cmpb    $'n', %al
        jne     2f
        pushl   %ebx
        call    DosDelete
        jmp     answered
2:      cmpb    $'b', %al
        jne     3f
        pushl   $written
        pushl   $4
        pushl   %ebx
        pushl   $1
        call    DosWrite
        jmp     answered
3:      cmpb    $'c', %al
        jne     4f
        pushl   $entry_point
        pushl   $2
        pushl   $ok
        pushl   $1
        call    DosWrite
        jmp     answered
4:      cmpb    $'t', %al
        jne     5f
        pushl   $written
        pushl   %ebx
        pushl   $1
        call    DosQueryHType
        jmp     answered
5:      cmpb    $'m', %al
        jne     6f
        pushl   $written
        pushl   $0x100000
        pushl   12(%esp)                // the module handle, 8 bytes further
        call    DosQueryModuleName
        jmp     answered
6:      pushl   $written
        pushl   $2
        pushl   $ok
        pushl   $1
        call    DosWrite
        pushl   $0
        pushl   $1                      // EXIT_PROCESS
        call    DosExit

answered:
        pushl   $1
        pushl   $1
        call    DosExit

        .data
ok:     .ascii  "ok"
written:
        .long   0
