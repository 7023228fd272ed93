// ATTRTEST PROGRAM [TAIL]: runs PROGRAM (UNFLAG.COM) as a child with TAIL
// as its command tail, and watches every INT 21h call that the child
// makes: a call AX=4301h sets a file's attributes, and each one is
// counted.  Once the child has ended the watcher writes
// "set attributes XXXX" (the count in hex) and "child status XXXX" (AX of
// AH=4Dh: how it ended in AH, its status in AL) to standard output and
// ends with status 0.  It ends with a message and status 1 when it cannot
// start the child.  (DOSBox keeps no attributes of its own, so only the
// calls can tell whether a run would change them on a real disk.)
#include "child.inc"

        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movw    $stack_end, %sp

        movw    $0x81, %si              // the command tail, closed by CR
        call    skip_blanks
        read_path
        decw    %si                     // the rest, blanks and all, to the child
        movw    $child_tail + 1, %di
        xorw    %cx, %cx
3:      lodsb
        cmpb    $'\r', %al
        je      4f
        stosb
        incw    %cx
        jmp     3b
4:      stosb
        movb    %cl, child_tail

        shrink_memory

        movw    $0x3521, %ax            // the watch on INT 21h
        int     $0x21
        movw    %bx, old21
        movw    %es, old21 + 2
        movw    %cs, %ax
        movw    %ax, %es
        movw    $0x2521, %ax
        movw    $watch, %dx
        int     $0x21

        run_child
        pushfw
        pushw   %ax
        pushw   %ds                     // the watch off again
        movw    $0x2521, %ax
        ldsw    old21, %dx
        int     $0x21
        popw    %ds
        popw    %ax
        popfw
        jc      exec_failed

        movw    count, %ax
        movw    $count_hex, %di
        call    put_hex
        movb    $0x4d, %ah
        int     $0x21
        movw    $status_hex, %di
        call    put_hex
        movw    $report, %dx
        movw    $report_len, %cx
        call    write_out
        movw    $0x4c00, %ax
        int     $0x21

exec_failed:
        movw    $exec_hex, %di
        call    put_hex
        movw    $msg_exec, %dx
        jmp     fail

// The watch: counts AX=4301h, then goes on to DOS as if it were not there.
watch:
        cmpw    $0x4301, %ax
        jne     1f
        incw    %cs:count
1:      ljmpw   *%cs:old21

        .section .rodata
        message msg_usage, "usage: ATTRTEST PROGRAM [TAIL]\r\n"
        message msg_shrink, "cannot shrink the watcher's memory\r\n"

        .data
count:          .word   0
report:         .ascii  "set attributes "
count_hex:      .ascii  "XXXX\r\nchild status "
status_hex:     .ascii  "XXXX\r\n"
report_len = . - report

        .bss
        .balign 2
old21:          .skip   4
child_tail:     .skip   130
