// RUNTEST.COM [WAIT|FILL ...]: what the DOS runner gives a program, for
// the runner's tests.  Writes to standard output its command tail as DOS
// gave it (the count, the bytes, the CR behind them) and then its
// environment block up to the empty string that ends it, byte for byte.
// With WAIT as its first word it first makes the file C:\MARKER, closes
// it and waits two seconds on the BIOS clock, so that a test can act in
// the tree while the run goes on; with FILL it first writes C:\FILL in
// blocks of 32 KB until a write falls short, as on a full disk.  Ends
// with status 0, or 1 when it cannot make its file.
        .code16

wait_ticks = 37                         // 2 seconds of 18.2 ticks

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $0x81, %si
1:      lodsb
        cmpb    $' ', %al
        je      1b
        decw    %si
        pushw   %si
        movw    $fill_word, %di
        movw    $4, %cx
        repe cmpsb
        popw    %si
        je      fill
        movw    $wait_word, %di
        movw    $4, %cx
        repe cmpsb
        jne     3f
        movb    $0x3c, %ah
        xorw    %cx, %cx
        movw    $marker, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $marker_text_len, %cx
        movw    $marker_text, %dx
        int     $0x21
        jc      fail
        movb    $0x3e, %ah
        int     $0x21
        jc      fail
        pushw   %es
        movw    $0x40, %ax
        movw    %ax, %es
        movw    %es:0x6c, %bx
2:      movw    %es:0x6c, %ax
        subw    %bx, %ax
        cmpw    $wait_ticks, %ax
        jb      2b
        popw    %es

3:      movzbw  0x80, %cx               // the tail: count, bytes, CR
        addw    $2, %cx
        movw    $0x80, %dx
        call    write_out
        movw    0x2c, %ds               // the environment, to its empty string
        xorw    %si, %si
4:      cmpb    $0, (%si)
        je      5f
6:      lodsb
        testb   %al, %al
        jnz     6b
        jmp     4b
5:      leaw    1(%si), %cx
        xorw    %dx, %dx
        call    write_out
        movw    $0x4c00, %ax
        int     $0x21

fail:   movw    $0x4c01, %ax
        int     $0x21

fill:   movb    $0x3c, %ah
        xorw    %cx, %cx
        movw    $fill_name, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
1:      movb    $0x40, %ah              // whatever lies in our segment
        movw    $0x8000, %cx
        movw    $0x8000, %dx
        int     $0x21
        jc      2f
        cmpw    $0x8000, %ax
        je      1b
2:      movb    $0x3e, %ah
        int     $0x21
        jmp     3b

// CX bytes at DS:DX to standard output.
write_out:
        movb    $0x40, %ah
        movw    $1, %bx
        int     $0x21
        ret

        .section .rodata
wait_word:      .ascii  "WAIT"
fill_word:      .ascii  "FILL"
fill_name:      .asciz  "C:\\FILL"
marker:         .asciz  "C:\\MARKER"
marker_text:    .ascii  "marker\r\n"
marker_text_len = . - marker_text

        .section .note.GNU-stack, "", @progbits
