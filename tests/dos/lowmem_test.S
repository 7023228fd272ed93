// LOWMEM.COM SIZE PROGRAM: runs PROGRAM (UNFLAG.COM) as a child in a
// memory block of SIZE paragraphs (hex), or of all the memory left when
// SIZE is "-", to test the start-up's refusal to run in less than its
// 64 KB segment.  DOS gives a .COM child the largest free block, and the
// copy of the environment goes first into the first free block that holds
// it, so the loader leaves exactly SIZE paragraphs free at the top of
// memory, takes everything between it and its own block, and leaves a
// hole below that for the environment copy.  Then the child's block is
// SIZE paragraphs, no matter how large the environment is.
// The child's standard error goes to the file LOWMEM.ERR in the current
// directory; its standard output is the loader's.  Once the child has
// ended the loader writes "child status XXXX" (AX of AH=4Dh in hex: how
// it ended in AH, its status in AL) and the bytes of LOWMEM.ERR to
// standard output, deletes the file and ends with status 0.  It ends with
// a message and status 1 when it cannot set up the run or start the child.
#include "child.inc"

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $stack_end, %sp         // in our own block once it is shrunk

        movw    $0x81, %si              // the command tail, closed by CR
        call    skip_blanks
        cmpb    $'-', (%si)
        jne     1f
        incw    %si
        jmp     3f
1:      xorw    %dx, %dx                // SIZE, in hex
        movw    %si, %di
2:      lodsb
        call    hex_digit
        jc      4f
        shlw    $4, %dx
        orb     %al, %dl
        jmp     2b
4:      decw    %si
        cmpw    %di, %si                // no digit, or more than four
        je      usage
        subw    %si, %di
        cmpw    $-4, %di
        jl      usage
        orw     %dx, %dx
        jz      usage
        movw    %dx, size
3:      cmpb    $' ', (%si)             // SIZE is a word of its own
        ja      usage
        call    skip_blanks
        read_path

        shrink_memory

        movw    size, %cx
        jcxz    run
        movw    $hole_paras, %bx        // the hole, just above us
        movb    $0x48, %ah
        int     $0x21
        movw    $msg_alloc, %dx
        jc      fail
        movw    %ax, hole
        call    largest_free            // the filler: all of it but SIZE
        subw    size, %bx
        movw    $msg_little, %dx
        jbe     fail
        decw    %bx                     // and the header of the block behind it
        jz      fail
        movb    $0x48, %ah
        int     $0x21
        movw    $msg_alloc, %dx
        jc      fail
        movw    hole, %es
        movb    $0x49, %ah
        int     $0x21
        movw    %cs, %ax
        movw    %ax, %es
        movw    $msg_alloc, %dx
        jc      fail
        call    largest_free            // SIZE must be the largest block
        cmpw    size, %bx
        movw    $msg_layout, %dx
        jne     fail

run:
        movb    $0x3c, %ah              // the child's standard error
        xorw    %cx, %cx
        movw    $err_name, %dx
        int     $0x21
        movw    $msg_create, %dx
        jc      fail
        movw    %ax, err_handle
        movb    $0x45, %ah              // our own standard error, for later
        movw    $2, %bx
        int     $0x21
        movw    $msg_dup, %dx
        jc      fail_err_file
        movw    %ax, old_stderr
        movb    $0x46, %ah
        movw    err_handle, %bx
        movw    $2, %cx
        int     $0x21
        movw    $msg_dup, %dx
        jc      fail_err_file

        run_child
        movw    %ax, exec_error
        pushfw
        call    restore_stderr
        popfw
        jc      exec_failed

        movb    $0x4d, %ah
        int     $0x21
        movw    $status_hex, %di
        call    put_hex
        movw    $status_line, %dx
        movw    $status_len, %cx
        call    write_out

        movw    $0x4200, %ax            // LOWMEM.ERR from its start
        movw    err_handle, %bx
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
4:      movb    $0x3f, %ah
        movw    err_handle, %bx
        movw    $buf_size, %cx
        movw    $buf, %dx
        int     $0x21
        jc      5f
        orw     %ax, %ax
        jz      5f
        movw    %ax, %cx
        movw    $buf, %dx
        call    write_out
        jmp     4b
5:      call    drop_err_file
        movw    $0x4c00, %ax
        int     $0x21

exec_failed:
        movw    exec_error, %ax
        movw    $exec_hex, %di
        call    put_hex
        movw    $msg_exec, %dx
// DX: a message, as for fail, once the child's standard error is ours again.
fail_err_file:
        pushw   %dx
        call    restore_stderr
        call    drop_err_file
        popw    %dx
        jmp     fail

// AL as a hex digit: its value in AL, or carry when it is none.
hex_digit:
        cmpb    $'0', %al
        jb      2f
        cmpb    $'9', %al
        jbe     1f
        orb     $0x20, %al              // A-F as a-f
        cmpb    $'a', %al
        jb      2f
        cmpb    $'f', %al
        ja      2f
        subb    $'a' - 10 - '0', %al
1:      subb    $'0', %al
        clc
        ret
2:      stc
        ret

// BX: the size in paragraphs of the largest free block.
largest_free:
        movw    $0xffff, %bx
        movb    $0x48, %ah
        int     $0x21
        ret

// Handle 2 back to what it was, if we took it.
restore_stderr:
        movw    old_stderr, %bx
        orw     %bx, %bx
        jz      1f
        movb    $0x46, %ah
        movw    $2, %cx
        int     $0x21
        movb    $0x3e, %ah
        movw    old_stderr, %bx
        int     $0x21
        movw    $0, old_stderr
1:      ret

drop_err_file:
        movb    $0x3e, %ah
        movw    err_handle, %bx
        int     $0x21
        movb    $0x41, %ah
        movw    $err_name, %dx
        int     $0x21
        ret

        .section .rodata
hole_paras = 0x0810                     // 32 KB of environment and a path
buf_size = 256

err_name:       .asciz  "LOWMEM.ERR"
child_tail:     .byte   0, '\r'
        message msg_usage, "usage: LOWMEM SIZE|- PROGRAM\r\n"
        message msg_shrink, "cannot shrink the loader's memory\r\n"
        message msg_little, "too little memory free for SIZE\r\n"
        message msg_alloc, "cannot allocate or free memory\r\n"
        message msg_layout, "SIZE is not the largest free block\r\n"
        message msg_create, "cannot create LOWMEM.ERR\r\n"
        message msg_dup, "cannot redirect standard error\r\n"

        .data
old_stderr:     .word   0
err_handle:     .word   0
size:           .word   0               // 0 for "-": all the memory left
hole:           .word   0
status_line:    .ascii  "child status "
status_hex:     .ascii  "XXXX\r\n"
status_len = . - status_line

        .bss
        .balign 2
exec_error:     .skip   2
buf:            .skip   buf_size
