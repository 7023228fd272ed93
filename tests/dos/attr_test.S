// ATTRTEST PROGRAM [TAIL]: runs PROGRAM (UNFLAG.COM) as a child with TAIL
// as its command tail, and watches every INT 21h call that the child
// makes: a call AX=4301h sets a file's attributes, and each one is
// counted.  Once the child has ended ATTRTEST writes
// "set attributes XXXX" (the count in hex) and "child status XXXX" (AX of
// AH=4Dh: how it ended in AH, its status in AL) to standard output and
// ends with status 0.  It ends with a message and status 1 when it cannot
// start the child.  (DOSBox keeps no attributes on a folder that it
// mounts, so only the calls can tell whether a run would change them on a
// real disk.)
#include "child.inc"

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $stack_end, %sp

        read_command_tail

        shrink_memory

        run_watched
        report_watch count, count_hex

// The watch: counts AX=4301h, then goes on to DOS as if it were not there.
watch:
        cmpw    $0x4301, %ax
        jne     1f
        incw    %cs:count
1:      ljmpw   *%cs:old21

        .section .rodata
        message msg_usage, "usage: ATTRTEST PROGRAM [TAIL]\r\n"
        message msg_shrink, "cannot shrink ATTRTEST's memory\r\n"

        .data
count:          .word   0
report:         .ascii  "set attributes "
count_hex:      .ascii  "XXXX\r\nchild status "
status_hex:     .ascii  "XXXX\r\n"
report_len = . - report

        .bss
        .balign 2
child_tail:     .skip   130
