// ATTRTEST PROGRAM [TAIL]: runs PROGRAM (UNFLAG.COM) as a child with TAIL
// as its command tail, and watches every INT 21h call that the child
// makes: a call AX=4301h sets a file's attributes, and each one is
// counted.  Once the child has ended the watcher writes
// "set attributes XXXX" (the count in hex) and "child status XXXX" (AX of
// AH=4Dh: how it ended in AH, its status in AL) to standard output and
// ends with status 0.  It ends with a message and status 1 when it cannot
// start the child.  (DOSBox keeps no attributes of its own, so only the
// calls can tell whether a run would change them on a real disk.)
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movw    $stack_end, %sp

        movw    $0x81, %si              // the command tail, closed by CR
        call    skip_blanks
        movw    $path, %di
1:      lodsb
        cmpb    $' ', %al
        jbe     2f
        cmpw    $path_end, %di
        jae     usage
        stosb
        jmp     1b
2:      cmpw    $path, %di
        je      usage
        movb    $0, (%di)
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

        movw    $__bss_end + 15, %bx    // keep our image and stack, free the rest
        shrw    $4, %bx
        movb    $0x4a, %ah
        int     $0x21
        movw    $msg_shrink, %dx
        jc      fail

        movw    $0x3521, %ax            // the watch on INT 21h
        int     $0x21
        movw    %bx, old21
        movw    %es, old21 + 2
        movw    %cs, %ax
        movw    %ax, %es
        movw    $0x2521, %ax
        movw    $watch, %dx
        int     $0x21

        movw    %cs, %ax                // the parameter block's far pointers
        movw    %ax, exec_tail + 2
        movw    %ax, exec_fcb1 + 2
        movw    %ax, exec_fcb2 + 2
        movw    %ss, saved_ss           // DOS 2 keeps nothing but CS:IP
        movw    %sp, saved_sp
        movw    $path, %dx
        movw    $exec_block, %bx
        movw    $0x4b00, %ax
        int     $0x21
        cli                             // moves leave the carry as it is
        movw    %cs:saved_ss, %ss
        movw    %cs:saved_sp, %sp
        sti
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        cld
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
usage:
        movw    $msg_usage, %dx
// DX: a message of the table below, its length in the word before it.
fail:
        movw    %dx, %si
        movw    -2(%si), %cx
        call    write_out
        movw    $0x4c01, %ax
        int     $0x21

// The watch: counts AX=4301h, then goes on to DOS as if it were not there.
watch:
        cmpw    $0x4301, %ax
        jne     1f
        incw    %cs:count
1:      ljmpw   *%cs:old21

// SI past the blanks of the command tail.
skip_blanks:
        cmpb    $' ', (%si)
        je      1f
        cmpb    $'\t', (%si)
        jne     2f
1:      incw    %si
        jmp     skip_blanks
2:      ret

// CX bytes at DX to standard output.
write_out:
        movb    $0x40, %ah
        movw    $1, %bx
        int     $0x21
        ret

// AX as four hex digits at DI.
put_hex:
        movw    $4, %cx
1:      rolw    $4, %ax
        movb    %al, %bl
        andb    $0x0f, %bl
        addb    $'0', %bl
        cmpb    $'9', %bl
        jbe     2f
        addb    $'A' - '0' - 10, %bl
2:      movb    %bl, (%di)
        incw    %di
        loop    1b
        ret

        .section .rodata
path_size = 80
        .macro  message name, text
        .word   9f - 8f
\name:
8:      .ascii  "\text"
9:
        .endm
        message msg_usage, "usage: ATTRTEST PROGRAM [TAIL]\r\n"
        message msg_shrink, "cannot shrink the watcher's memory\r\n"

        .data
report:         .ascii  "set attributes "
count_hex:      .ascii  "XXXX\r\nchild status "
status_hex:     .ascii  "XXXX\r\n"
report_len = . - report
        .word   exec_end - msg_exec
msg_exec:       .ascii  "cannot start the program, error "
exec_hex:       .ascii  "XXXX\r\n"
exec_end:
        .balign 2
exec_block:     .word   0               // a copy of our environment
exec_tail:      .word   child_tail, 0
exec_fcb1:      .word   0x5c, 0
exec_fcb2:      .word   0x6c, 0
count:          .word   0

        .bss
        .balign 2
old21:          .skip   4
saved_ss:       .skip   2
saved_sp:       .skip   2
path:           .skip   path_size
path_end = . - 1                        // room for the closing NUL
child_tail:     .skip   130
        .balign 2
                .skip   512
stack_end:

        .section .note.GNU-stack, "", @progbits
