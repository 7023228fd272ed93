// CRITTEST.COM: runs the critical-error entry as DOS would, on a frame
// built by hand, since no emulated drive ever fails.  For each case it
// makes the frame of an "INT 21h" call that was never made, with the
// case's AX and known values in every other register, pushes the
// registers as DOS does, garbles the registers that DOS hands to
// interrupt 24h, and raises interrupt 24h through the vector that
// fail_critical_errors set.  The entry must come back to the address
// behind that call with the case's AX and carry and every other register
// as it was.  Prints one line per case that fails, then the count in hex;
// the exit status is the number of failures.
        .code16
        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        calll   _Z20fail_critical_errorsv
        movw    $cases, next_case
case:
        movw    next_case, %si
        cmpw    $cases_end, %si
        jae     done
        addw    $6, next_case
        movw    %sp, sp_before
        movw    $0x1111, %bx
        movw    $0x2222, %cx
        movw    $0x3333, %dx
        movw    $0x5555, %di
        movw    $0x6666, %bp
        movw    $0x7777, %ax
        movw    %ax, %es
        movw    (%si), %ax              // the case's function in AH
        movw    $0x4444, %si
        clc
        pushfw                          // the frame of the call never made
        pushw   %cs
        pushw   $back
        pushw   %es                     // the registers, as DOS keeps them
        pushw   %ds
        pushw   %bp
        pushw   %di
        pushw   %si
        pushw   %dx
        pushw   %cx
        pushw   %bx
        pushw   %ax
        movw    $0x1a00, %ax            // what DOS hands to interrupt 24h
        movw    $0x000c, %di
        movw    $0xf00d, %si
        movw    $0xbeef, %bp
        pushw   $0x0040
        popw    %ds
        int     $0x24
        jmp     lost                    // the entry must never come here
back:
        pushfw                          // DS may be wrong: reach ours by CS
        popw    %cs:flags_after
        movw    %ax, %cs:ax_after
        movw    %ds, %cs:ds_after
        movw    %cs, %ax
        movw    %ax, %ds
        cmpw    ds_after, %ax
        jne     bad_regs
        cmpw    sp_before, %sp
        jne     bad_regs
        cmpw    $0x1111, %bx
        jne     bad_regs
        cmpw    $0x2222, %cx
        jne     bad_regs
        cmpw    $0x3333, %dx
        jne     bad_regs
        cmpw    $0x4444, %si
        jne     bad_regs
        cmpw    $0x5555, %di
        jne     bad_regs
        cmpw    $0x6666, %bp
        jne     bad_regs
        movw    %es, %ax
        cmpw    $0x7777, %ax
        jne     bad_regs
        movw    %cs, %ax
        movw    %ax, %es
        movw    next_case, %si
        movw    -4(%si), %ax            // AX wanted
        cmpw    ax_after, %ax
        jne     bad_result
        movw    flags_after, %ax
        andw    $1, %ax
        cmpw    -2(%si), %ax            // carry wanted
        jne     bad_result
        jmp     case
bad_regs:
        movw    %cs, %ax
        movw    %ax, %es
        movw    sp_before, %sp
        movw    $msg_regs, %dx
        jmp     report
bad_result:
        movw    $msg_result, %dx
report:
        movb    $0x09, %ah
        int     $0x21
        movw    next_case, %si
        movw    -6(%si), %ax
        call    put_hex
        movw    $msg_eol, %dx
        movb    $0x09, %ah
        int     $0x21
        incw    failures
        jmp     case
lost:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    sp_before, %sp
        movw    $msg_lost, %dx
        jmp     report
done:
        movw    $msg_done, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    failures, %ax
        call    put_hex
        movw    $msg_eol, %dx
        movb    $0x09, %ah
        int     $0x21
        movb    failures, %al
        movb    $0x4c, %ah
        int     $0x21

// AX as four hex digits.
put_hex:
        movw    $4, %cx
1:      rolw    $4, %ax
        pushw   %ax
        andb    $0x0f, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     2f
        addb    $'A' - '0' - 10, %al
2:      movb    %al, %dl
        movb    $0x02, %ah
        int     $0x21
        popw    %ax
        loop    1b
        ret

        .section .rodata
// AX of the call, AX wanted after it, carry wanted.
cases:
        .word   0x3d00, 0xffff, 1       // handle calls: AX = FFFFh, carry
        .word   0x3800, 0xffff, 1
        .word   0x4000, 0xffff, 1
        .word   0x6c00, 0xffff, 1
        .word   0x0f12, 0x0fff, 0       // FCB calls: AL = FFh only
        .word   0x1012, 0x10ff, 0
        .word   0x1300, 0x13ff, 0
        .word   0x1600, 0x16ff, 0
        .word   0x1700, 0x17ff, 0
        .word   0x2300, 0x23ff, 0
        .word   0x2900, 0x29ff, 0
        .word   0x0e12, 0x0e12, 0       // the rest: untouched
        .word   0x1412, 0x1412, 0
        .word   0x1512, 0x1512, 0
        .word   0x1812, 0x1812, 0
        .word   0x2812, 0x2812, 0
        .word   0x3712, 0x3712, 0
cases_end:
msg_regs:       .ascii  "registers not restored, AX=$"
msg_result:     .ascii  "wrong AX or carry, AX=$"
msg_lost:       .ascii  "returned into DOS, AX=$"
msg_eol:        .ascii  "\r\n$"

msg_done:       .ascii  "critical-error entry: failures $"

        .data
next_case:      .word   0
sp_before:      .word   0
ax_after:       .word   0
flags_after:    .word   0
ds_after:       .word   0
failures:       .word   0

        .section .note.GNU-stack, "", @progbits
