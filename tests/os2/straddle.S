// STRADDLE.EXE: an OS/2 program whose two 32-bit fixups each run across a
// page boundary of its code, one internal (a pointer to its data) and one
// import (the call of DosExit).  It ends with the status that it reads
// through the pointer, 42, when both were applied.
        .text
        .globl  entry_point
entry_point:
        movl    answer_pointer, %eax
        pushl   (%eax)
        pushl   $1                      // EXIT_PROCESS
        jmp     leave

        .org    0x0FFE, 0xCC            // the pointer spans 0x0FFE..0x1001
answer_pointer:
        .long   answer

        .org    0x1FFC, 0xCC            // the call's field spans 0x1FFD..0x2000
leave:
        call    DosExit
        hlt

        .data
answer:
        .long   42
