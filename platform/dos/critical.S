// The critical-error entry that DOS calls through interrupt 24h once
// fail_critical_errors has set the vector.
        .code16

// Instead of asking Abort, Retry, Fail, end the DOS call that met the error
// and return straight to the program behind it, as if the call had failed.
// On entry the stack holds the INT 24h frame (IP, CS, FLAGS), then the
// registers of the interrupted INT 21h call (AX, BX, CX, DX, SI, DI, BP,
// DS, ES) and its own frame (IP, CS, FLAGS).
        .text
        .globl  dos_critical_entry
dos_critical_entry:
        addw    $6, %sp                 // DOS's return to itself is not taken
        movw    %sp, %bp
        movb    1(%bp), %al             // the function number, AH of the call
        cmpb    $0x38, %al
        jb      1f
        movw    $0xffff, 0(%bp)         // handle calls: carry and AX = FFFFh
        orb     $1, 22(%bp)
        jmp     3f
1:      cmpb    $0x0f, %al              // FCB calls: AL = FFh
        jb      3f
        cmpb    $0x13, %al
        jbe     2f
        cmpb    $0x16, %al
        je      2f
        cmpb    $0x17, %al
        je      2f
        cmpb    $0x23, %al
        je      2f
        cmpb    $0x29, %al
        jne     3f
2:      movb    $0xff, 0(%bp)
3:      movb    $0x54, %ah              // a call that cannot fail takes DOS
        int     $0x21                   // out of its critical-error state
        popw    %ax
        popw    %bx
        popw    %cx
        popw    %dx
        popw    %si
        popw    %di
        popw    %bp
        popw    %ds
        popw    %es
        iret
        .section .note.GNU-stack, "", @progbits
