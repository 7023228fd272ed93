// CALLS OP:NAME[=X[,Y]]...: makes the INT 21h calls that a program may
// make on a file, one for each word of the command tail, so that a test
// sees what the run's DOS answers and what the tree keeps afterwards.
// X and Y are hex.  The ops:
//   a NAME=X     AX=4301h, CX=X (set the attributes)
//   g NAME       AX=4300h (get them)
//   d NAME       AH=41h (delete)
//   o NAME       AX=3D00h (open for reading), closed again
//   w NAME       AX=3D01h (open for writing), closed again
//   x NAME       AX=6C00h, BX=1 (writing), DX=1 (open if there), closed again
//   t NAME=X,Y   AX=3D00h, AX=5701h with CX=X, DX=Y, AX=5700h, close
//   f NAME       AH=4Eh, CX=0 (find a plain file): CX the time found
//   k NAME       AH=29h into an FCB, then AH=13h (FCB delete): AX's AL
//   c =X         AX=2524h: from now on interrupt 24h comes back to DOS
//                with AL=X (0 Ignore, 1 Retry, 2 Abort, 3 Fail; Retry the
//                first time only, then Fail), and writes "! AX DI" (those
//                that DOS gave it) by AH=09h, as a handler may
// Each writes "OP C AX CX" (the carry, AX and CX in hex as the last call
// left them) to standard output.  Ends with status 0.
#include "child.inc"

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $stack_end, %sp
        movb    $0x1a, %ah              // the search record, apart from the tail
        movw    $dta, %dx
        int     $0x21
        movw    $0x81, %si
next:   call    skip_blanks
        lodsb
        cmpb    $'\r', %al
        je      done
        movb    %al, op
        lodsb                           // the colon
        movw    $path, %di
1:      lodsb
        cmpb    $'=', %al
        je      2f
        cmpb    $' ', %al
        jbe     3f
        stosb
        jmp     1b
2:      call    get_hex
        movw    %ax, arg_x
        cmpb    $',', -1(%si)
        jne     4f
        call    get_hex
        movw    %ax, arg_y
4:      decw    %si
        jmp     5f
3:      decw    %si
5:      movb    $0, (%di)
        pushw   %si
        call    do_op
        popw    %si
        jmp     next
done:   movw    $0x4c00, %ax
        int     $0x21

// get_hex: the hex digits at SI to AX; SI one past the byte behind them.
get_hex:
        xorw    %bx, %bx
1:      lodsb
        subb    $'0', %al
        cmpb    $9, %al
        jbe     2f
        subb    $'A' - '0' - 10, %al
        cmpb    $10, %al
        jb      3f
        cmpb    $15, %al
        ja      3f
2:      shlw    $4, %bx
        orb     %al, %bl
        jmp     1b
3:      movw    %bx, %ax
        ret

do_op:  movw    $path, %dx
        xorw    %cx, %cx
        movb    op, %al
        cmpb    $'a', %al
        jne     1f
        movw    $0x4301, %ax
        movw    arg_x, %cx
        jmp     call_report
1:      cmpb    $'g', %al
        jne     1f
        movw    $0x4300, %ax
        jmp     call_report
1:      cmpb    $'d', %al
        jne     1f
        movb    $0x41, %ah
        jmp     call_report
1:      cmpb    $'o', %al
        jne     1f
        movw    $0x3d00, %ax
        jmp     open_close
1:      cmpb    $'w', %al
        jne     1f
        movw    $0x3d01, %ax
        jmp     open_close
1:      cmpb    $'x', %al
        jne     1f
        movw    $0x6c00, %ax
        movw    $1, %bx
        movw    $1, %dx
        movw    $path, %si
        jmp     open_close
1:      cmpb    $'t', %al
        jne     1f
        movw    $0x3d00, %ax
        int     $0x21
        jc      report
        movw    %ax, %bx
        movw    $0x5701, %ax
        movw    arg_x, %cx
        movw    arg_y, %dx
        int     $0x21
        jc      report
        movw    $0x5700, %ax
        int     $0x21
        jmp     close_report
1:      cmpb    $'f', %al
        jne     1f
        movb    $0x4e, %ah
        int     $0x21
        movw    dta + 0x16, %cx
        jmp     report
1:      cmpb    $'c', %al
        jne     1f
        movb    arg_x, %al
        movb    %al, answer
        movw    $0x2524, %ax
        movw    $critical, %dx
        jmp     call_report
1:      movw    $path, %si              // k
        movw    $fcb, %di
        movw    $0x2900, %ax
        int     $0x21
        movb    $0x13, %ah
        movw    $fcb, %dx
        jmp     call_report

// critical: the critical-error handler of the op c.
critical:
        pushw   %ds
        pushw   %es
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %di
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        pushw   %di
        movw    $crit_line + 2, %di
        call    put_hex
        popw    %ax
        movw    $crit_line + 7, %di
        call    put_hex
        movb    $0x09, %ah
        movw    $crit_line, %dx
        int     $0x21
        movb    answer, %al
        cmpb    $1, %al
        jne     1f
        movb    $3, answer              // Retry once
1:      popw    %di
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %es
        popw    %ds
        iret

open_close:
        int     $0x21
        jc      report
        movw    %ax, %bx
close_report:
        pushfw
        pushw   %ax
        pushw   %cx
        movb    $0x3e, %ah
        int     $0x21
        popw    %cx
        popw    %ax
        popfw
        jmp     report
call_report:
        int     $0x21
// report: "OP C AX CX" for the carry, AX and CX.
report: movb    $'0', %bl
        adcb    $0, %bl
        movb    %bl, line + 2
        pushw   %cx
        movw    $line + 4, %di
        call    put_hex
        popw    %ax
        movw    $line + 9, %di
        call    put_hex
        movb    op, %al
        movb    %al, line
        movw    $line, %dx
        movw    $line_len, %cx
        jmp     write_out

        .section .rodata
        message msg_usage, "usage: CALLS OP:NAME...\r\n"
        message msg_shrink, "-\r\n"

        .data
line:   .ascii  "o c XXXX XXXX\r\n"
line_len = . - line
crit_line:
        .ascii  "! XXXX XXXX\r\n$"

        .bss
op:     .skip   1
answer: .skip   1               // what interrupt 24h answers
        .balign 2
arg_x:  .skip   2
arg_y:  .skip   2
dta:    .skip   64
fcb:    .skip   44
child_tail:     .skip   2
