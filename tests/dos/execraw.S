// EXECRAW PROGRAM FILE: runs PROGRAM (UNFLAG.COM) as a child with the
// command tail and the environment block that FILE holds byte for byte,
// as any parent's EXEC may pass them and COMMAND.COM never does: a tail
// without its leading blank, one with bytes behind its CR, one of 127
// characters with no CR at all, an environment with control bytes in a
// value (DOSBox's SET drops them).  FILE is the 128 bytes of the tail as
// EXEC takes them (the count, then the text), then the environment's
// strings and the empty string that closes them (at most env_size bytes, 32 KB;
// two NULs are put behind them in case the file lacks them).  DOS gives
// the child a copy of the block up to that empty string, with the
// program's path behind it.  Once the child has ended the launcher writes
// "child status XXXX" (AX of AH=4Dh in hex: how it ended in AH, its
// status in AL) to standard output and ends with status 0.  It ends with
// a message and status 1 when it cannot read FILE or start the child.
#include "child.inc"

env_size = 0x8000                       // 32 KB, the most that DOS takes

        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movw    $stack_end, %sp

        movw    $0x81, %si              // the command tail, closed by CR
        call    skip_blanks
        read_path
        cmpb    $'\r', %al
        je      usage
        call    skip_blanks
        read_path file_name, file_name_end

        movw    $0x3d00, %ax
        movw    $file_name, %dx
        int     $0x21
        movw    $msg_file, %dx
        jc      fail
        movw    %ax, %bx
        movb    $0x3f, %ah              // the tail
        movw    $128, %cx
        movw    $child_tail, %dx
        int     $0x21
        movw    $msg_file, %dx
        jc      fail
        cmpw    $128, %ax
        jne     fail
        movb    $0x3f, %ah              // the environment, and one byte more
        movw    $env_size + 1, %cx
        movw    $env_block, %dx
        int     $0x21
        movw    $msg_file, %dx
        jc      fail
        cmpw    $env_size, %ax
        ja      fail
        movw    %ax, %di
        movw    $0, env_block(%di)
        movb    $0x3e, %ah
        int     $0x21

        shrink_memory

        movw    $env_block, %ax         // the block's segment
        shrw    $4, %ax
        movw    %cs, %dx
        addw    %dx, %ax
        movw    %ax, exec_block
        run_child
        jc      watched_exec_failed
        report_status

        .section .rodata
        message msg_usage, "usage: EXECRAW PROGRAM FILE\r\n"
        message msg_shrink, "cannot shrink the launcher's memory\r\n"
        message msg_file, "cannot read the tail and environment file\r\n"

        .data
report:         .ascii  "child status "
status_hex:     .ascii  "XXXX\r\n"
report_len = . - report

        .bss
        .balign 2
child_tail:     .skip   130
file_name:      .skip   path_size
file_name_end = . - 1
        .balign 16
env_block:      .skip   env_size + 2
