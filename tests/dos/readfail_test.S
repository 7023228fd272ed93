// READFAIL PROGRAM [TAIL]: runs PROGRAM (UNFLAG.COM) as a child with TAIL
// as its command tail, and makes every read of a file (a handle above the
// five standard ones) fail once the file's position has reached byte 512,
// as a read of a range that another program holds locked does: carry set,
// AX = 21h (lock violation).  DOSBox itself gives none that a test could
// bring about: it reads its drives' files through the host's C library, to
// which a file cut short is an end of file and a file removed meanwhile
// still reads while it is open, and it has no file locks.  Once the child has
// ended READFAIL writes "failed reads XXXX" (their count in hex) and
// "child status XXXX" (AX of AH=4Dh) to standard output and ends with
// status 0.  It ends with a message and status 1 when it cannot start the
// child.
#include "child.inc"

fail_at = 512

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $stack_end, %sp

        read_command_tail

        shrink_memory

        run_watched
        report_watch failed, failed_hex

// The watch: a read (AH=3Fh) of a file whose position, as DOS tells it
// (AX=4201h, no move), is at fail_at or beyond fails and is counted; every
// other call goes on to DOS as if the watch were not there.
watch:
        cmpb    $0x3f, %ah
        jne     pass
        cmpw    $5, %bx
        jb      pass
        pushw   %ax
        pushw   %cx
        pushw   %dx
        movw    $0x4201, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        pushfw
        lcallw  *%cs:old21
        jc      1f                      // no position: a device, say
        orw     %dx, %dx
        jnz     2f
        cmpw    $fail_at, %ax
        jae     2f
1:      popw    %dx
        popw    %cx
        popw    %ax
pass:   ljmpw   *%cs:old21

2:      popw    %dx
        popw    %cx
        popw    %ax
        incw    %cs:failed
        movw    $0x21, %ax
        pushw   %bp                     // carry into the caller's FLAGS
        movw    %sp, %bp
        orb     $1, 6(%bp)
        popw    %bp
        iretw

        .section .rodata
        message msg_usage, "usage: READFAIL PROGRAM [TAIL]\r\n"
        message msg_shrink, "cannot shrink READFAIL's memory\r\n"

        .data
failed:         .word   0
report:         .ascii  "failed reads "
failed_hex:     .ascii  "XXXX\r\nchild status "
status_hex:     .ascii  "XXXX\r\n"
report_len = . - report

        .bss
        .balign 2
child_tail:     .skip   130
