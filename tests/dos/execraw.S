// EXECRAW PROGRAM FILE [PLACE...]: runs PROGRAM (UNFLAG.COM) as a child with the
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
// Each PLACE, once FILE is read, is made current for the child as a
// parent's own CD would: a drive and a colon alone selects that drive
// (AH=0Eh), anything else becomes the current directory of its drive
// (AH=3Bh); a place that DOS refuses ends it with a message and status 1.
// (PROGRAM must then be named by a path that does not rest on them.)
#include "child.inc"

env_size = 0x8000                       // 32 KB, the most that DOS takes

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $stack_end, %sp

        movw    $0x81, %si              // the command tail, closed by CR
        call    skip_blanks
        read_path
        cmpb    $'\r', %al
        je      usage
        call    skip_blanks
        read_path file_name, file_name_end
        movb    %al, places_end         // the blank or CR behind FILE
        movw    %si, places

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

        movw    places, %si
        cmpb    $'\r', places_end
        je      8f
5:      call    skip_blanks
        cmpb    $'\r', (%si)
        je      8f
        read_path place, place_end
        movb    %al, places_end
        movw    $msg_place, %dx
        cmpw    $':', place + 1           // the colon and the NUL
        jne     6f
        movb    place, %dl              // D: alone: the drive, 0 for A:
        orb     $0x20, %dl
        subb    $'a', %dl
        movb    $0x0e, %ah
        int     $0x21
        movb    $0x19, %ah              // whether it is the current one now
        int     $0x21
        movw    $msg_place, %dx
        movb    place, %cl
        orb     $0x20, %cl
        subb    $'a', %cl
        cmpb    %cl, %al
        jne     fail
        jmp     7f
6:      movb    $0x3b, %ah
        movw    $place, %dx
        int     $0x21
        movw    $msg_place, %dx
        jc      fail
7:      cmpb    $'\r', places_end
        jne     5b
8:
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
        message msg_usage, "usage: EXECRAW PROGRAM FILE [PLACE...]\r\n"
        message msg_place, "cannot make a place current\r\n"
        message msg_shrink, "cannot shrink the launcher's memory\r\n"
        message msg_file, "cannot read the tail and environment file\r\n"

        .data
report:         .ascii  "child status "
status_hex:     .ascii  "XXXX\r\n"
report_len = . - report

        .bss
        .balign 2
child_tail:     .skip   130
places:         .skip   2               // the command tail behind FILE
places_end:     .skip   1               // the byte that ended the last word
place:          .skip   path_size
place_end = . - 1
file_name:      .skip   path_size
file_name_end = . - 1
        .balign 16
env_block:      .skip   env_size + 2
