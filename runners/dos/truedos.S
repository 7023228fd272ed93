// TRUEDOS.COM: the DOS runner's watcher.  DOSBox's autoexec starts it
// with no arguments; it runs the program as its child, stands between the
// program and DOSBox's INT 21h for the length of the run, and answers as
// DOS does where DOSBox does not: which calls it answers, and how, is in
// runners/dos/README ("The watcher, TRUEDOS.COM" and "Critical errors"),
// the one list.  Every other call goes on to DOSBox as if the watch were
// not there.
//
// Its files are on E:, the runner's scratch folder, under fixed names:
//  - TABLE.DAT (read): the tree's attributes, a record for each file that
//    has others than DOSBox shows or that is marked: its name as AH=60h
//    gives it (80 bytes, NUL behind it), its attributes (a word, FFFFh
//    for those that DOSBox shows) and its marks (a word: f_critical);
//  - EXEC.DAT (read): the program's path (79 bytes, NUL behind it), a
//    byte that is 1 when the program is COMMAND.COM running a sysop's
//    batch file (its own calls are then no program's, and the status is
//    the ERRORLEVEL that the batch file leaves), the command tail as EXEC
//    takes it (128 bytes: the count, the text, CR) and the environment
//    block, byte for byte;
//  - OUT.TXT (made): the program's standard output;
//  - WATCH.TXT (made): the log, one line each, LF-terminated:
//      "21 XXXX NAME..." an INT 21h call made from the code of the program
//          that runs at the time: AX and, for the calls that take one,
//          the name (runners/dos/README), written before the call; for
//          an open or a find first (3Ch, 3Dh, 4Eh, 5Bh, 6Ch) written once
//          it is answered, with " -> XXXX" (AX) behind it, " -> -" when it
//          failed; a close (3Eh) with " BX=XXXX", its handle;
//      "A XXXX NAME", "T TIME DATE NAME", "D NAME" the attributes or time
//          that the program set, a name deleted (nothing to keep), NAME as
//          AH=60h gives it;
//      "S NNNN K NAME" a request that the runner note the file NAME on C:
//          as it is now (K: H while the program has it open, N by name),
//          made after every change above and at every later open or close
//          of that file; the watch waits, at most 10 seconds, for the
//          runner to write NNNN (hex) to ACK.TXT, and writes "U NNNN"
//          when it gave up: whatever the runner noted is then void;
//      "L NAME" an attribute or time set that the table cannot keep (a
//          name too long, a handle not opened by name, the table full);
//      "W" the program's writes reached 64 MB;
//      "Q NAME" the deletion of NAME met a critical error while the INT
//          24h vector was still the system's, whose handler would ask
//          Abort, Retry, Fail? and wait for a key: the watch ended the
//          program there;
//      "K NAME" the program's critical-error handler answered Abort for
//          NAME, and the watch ended the program;
//      "I XXXXXXXX" how far the COMMAND.COM that ran a batch file had read
//          its standard input, E:\JOB\IN.TXT, when it ended;
//      "X TEXT" the watch could not do its part (and ends: no E line);
//      "E XXXX LLLLLLLL OOOOOOOO" the last line: the child's status (AX
//          of AH=4Dh), the bytes of the log before this line and those
//          that the program gave to its standard output, so that the
//          runner sees a log or an output cut short.
// The table is in extended memory (XMS): conventional memory is the
// program's, less the watch's own block and the environment block.
        .code16

name_max = 80                           // a name with its NUL, as DOSBox's AH=60h gives at most
slots = 32768                           // the table's places, a power of two
slot_shift = 7                          // each 128 bytes of extended memory
table_kb = slots << slot_shift >> 10
e_attr = name_max                       // entry: name, attributes (FFFFh none),
e_time = name_max + 2                   // time, date, flags
e_date = name_max + 4
e_flags = name_max + 6
e_size = name_max + 8                   // the bytes moved, even
f_time = 1                              // the time is the entry's
f_set_attr = 2                          // the program set the attributes
f_set_time = 4                          // the program set the time
f_critical = 8                          // its deletion meets a critical error
handles = 16                            // files open by name
h_psp = name_max                        // handle slot: name, PSP, handle
h_num = name_max + 2
h_size = name_max + 4
record = name_max + 4                   // a record of TABLE.DAT
head = name_max + 128                   // EXEC.DAT before the environment
shell = name_max - 1                    // its byte: the program is COMMAND.COM
env_max = 0x8000                        // 32 KB, the most that DOS takes
write_cap = 0x4000000                   // 64 MB
ack_ticks = 182                         // 10 seconds of the BIOS clock
zeros_size = 0x8000                     // 32 KB of our block above the data

// save and restore: the program's registers, whole, as DOS keeps them
// (the watch's own work takes 32-bit ones).
        .macro  save
        movl    %eax, %cs:r_ax
        movl    %ebx, %cs:r_bx
        movl    %ecx, %cs:r_cx
        movl    %edx, %cs:r_dx
        movl    %esi, %cs:r_si
        movl    %edi, %cs:r_di
        movl    %ebp, %cs:r_bp
        movw    %ds, %cs:r_ds
        movw    %es, %cs:r_es
        .endm

        .macro  restore
        movl    %cs:r_ax, %eax
        movl    %cs:r_bx, %ebx
        movl    %cs:r_cx, %ecx
        movl    %cs:r_dx, %edx
        movl    %cs:r_si, %esi
        movl    %cs:r_di, %edi
        movl    %cs:r_bp, %ebp
        movw    %cs:r_es, %es
        movw    %cs:r_ds, %ds
        .endm

// dos: DOSBox's INT 21h from inside the watch.
        .macro  dos
        pushfw
        lcallw  *%cs:old21
        .endm

// ours: DS and ES on the watch's data, the direction up.
        .macro  ours
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        cld
        .endm

// fatal TEXT: "X TEXT" to the log, and the watch ends.
        .macro  fatal text
        movw    $9f, %si
        jmp     die
        .section .rodata
9:      .asciz  "\text"
        .previous
        .endm

        .section .text.start, "ax"
        .globl  entry_point
entry_point:
        cld
        movw    $stack_end, %sp
        movw    $__bss_start, %di       // DOS does not clear it
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $0xffff, log
        movb    $0x3c, %ah              // made, and opened again as no
        xorw    %cx, %cx                // child's to inherit
        movw    $log_name, %dx
        int     $0x21
        jc      quit                    // no log: the runner says so
        movw    %ax, %bx
        movb    $0x3e, %ah
        int     $0x21
        movw    $0x3d81, %ax
        movw    $log_name, %dx
        int     $0x21
        jc      quit
        movw    %ax, log
        movw    0x2c, %es               // our environment: not needed
        movb    $0x49, %ah
        int     $0x21
        pushw   %cs
        popw    %es
        movb    $0x19, %ah              // the tree, C:, is the current drive
        int     $0x21
        cmpb    $2, %al
        je      1f
        fatal   "C: is not the current drive: DOSBox did not mount the tree"
1:      call    xms_start
        call    load_table
        call    load_exec
        call    set_output
        cmpb    $0, prog_path + shell
        je      1f
        call    set_input
1:
        movw    $child_tail + 1, %si    // the FCBs, as COMMAND.COM fills them
        movw    $fcb1, %di
        movw    $0x2901, %ax
        int     $0x21
        movw    $fcb2, %di
        movw    $0x2901, %ax
        int     $0x21

        movw    $0x3524, %ax            // the system's critical-error handler
        int     $0x21
        movw    %bx, sys24
        movw    %es, sys24 + 2
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, old21
        movw    %es, old21 + 2
        pushw   %cs
        popw    %es
        movw    $0x2521, %ax
        movw    $watch, %dx
        int     $0x21
        movw    %cs, %ax
        movw    %ax, exec_tail + 2
        movw    %ax, exec_fcb1 + 2
        movw    %ax, exec_fcb2 + 2
        movw    %sp, saved_sp
        movw    $prog_path, %dx
        movw    $exec_block, %bx
        movw    $0x4b00, %ax
        dos
        cli
        movw    %cs:saved_sp, %sp       // DOS keeps nothing but CS:IP
        movw    %cs, %bx
        movw    %bx, %ss
        sti
        ours
        pushfw
        pushw   %ax
        pushw   %ds
        movw    $0x2521, %ax            // the watch off again
        ldsw    old21, %dx
        int     $0x21
        popw    %ds
        popw    %ax
        popfw
        jnc     1f
        movw    $x_tail, %di
        call    hex4
        fatal   "DOS cannot start the program: error "
1:      cmpb    $0, prog_path + shell
        jne     2f                      // the batch file's ERRORLEVEL
        movb    $0x4d, %ah
        int     $0x21
        movw    %ax, status
2:

        movw    $line, %di              // the last line
        movw    $('E' | ' ' << 8), %ax
        stosw
        movw    status, %ax
        call    hex4
        movb    $' ', %al
        stosb
        movl    log_bytes, %eax
        call    hex8
        movb    $' ', %al
        stosb
        movl    out_bytes, %eax
        call    hex8
        call    write_line
        movb    $0x3e, %ah
        movw    log, %bx
        int     $0x21
        call    xms_end
        movb    status, %al
        movb    $0x4c, %ah
        int     $0x21
quit:   movw    $0x4c01, %ax
        int     $0x21

// die: "X ", the text at SI and x_tail (the EXEC's error, if any) to
// the log; the watch ends without its last line.
die:    movw    $line, %di
        movw    $('X' | ' ' << 8), %ax
        stosw
        call    put_si
        movw    $x_tail, %si
        call    put_si
        call    write_line
        call    xms_end
        jmp     quit

// xms_start: the table's extended memory, allocated and cleared.
xms_start:
        movw    $0x4300, %ax
        int     $0x2f
        cmpb    $0x80, %al
        je      1f
        fatal   "no extended memory (XMS) for the table"
1:      movw    $0x4310, %ax
        int     $0x2f
        movw    %bx, xms
        movw    %es, xms + 2
        pushw   %cs
        popw    %es
        movb    $0x09, %ah
        movw    $table_kb, %dx
        lcallw  *xms
        cmpw    $1, %ax
        je      2f
        fatal   "cannot allocate the table's extended memory"
2:      movw    %dx, xms_handle
        movb    $1, xms_held
        movw    $__bss_end, %di         // free memory above the data, ours
        movw    $zeros_size / 2, %cx    // until the block shrinks, zeroed, to
        xorw    %ax, %ax                // all of the table
        rep stosw
        movl    $zeros_size, mv_len
        movw    $0, mv_src
        movw    $__bss_end, mv_src_off
        movw    %cs, mv_src_off + 2
        movw    xms_handle, %ax
        movw    %ax, mv_dst
        movl    $0, mv_dst_off
3:      call    xms_move
        addl    $zeros_size, mv_dst_off
        cmpl    $slots << slot_shift, mv_dst_off
        jb      3b
        ret

// xms_end: the table's extended memory freed, if it is held.
xms_end:
        cmpb    $0, xms_held
        je      1f
        movb    $0x0a, %ah
        movw    xms_handle, %dx
        lcallw  *%cs:xms
        movb    $0, xms_held
1:      ret

// xms_move: the move that mv describes.
xms_move:
        movb    $0x0b, %ah
        movw    $mv, %si
        lcallw  *%cs:xms
        ret

// load_slot and store_slot: the entry of the table's place slot to ebuf
// and back.
load_slot:
        movw    xms_handle, %ax
        movw    %ax, mv_src
        movzwl  slot, %eax
        shll    $slot_shift, %eax
        movl    %eax, mv_src_off
        movw    $0, mv_dst
        movw    $ebuf, mv_dst_off
        movw    %cs, mv_dst_off + 2
        jmp     1f
store_slot:
        movw    $0, mv_src
        movw    $ebuf, mv_src_off
        movw    %cs, mv_src_off + 2
        movw    xms_handle, %ax
        movw    %ax, mv_dst
        movzwl  slot, %eax
        shll    $slot_shift, %eax
        movl    %eax, mv_dst_off
1:      movl    $e_size, mv_len
        jmp     xms_move

// load_table: TABLE.DAT's records into the table.
load_table:
        movw    $0x3d00, %ax
        movw    $table_name, %dx
        int     $0x21
        jnc     1f
        fatal   "cannot open E:\\TABLE.DAT"
1:      movw    %ax, t_handle
2:      movb    $0x3f, %ah
        movw    t_handle, %bx
        movw    $record, %cx
        movw    $tbuf, %dx
        int     $0x21
        jc      3f
        testw   %ax, %ax
        jz      5f
        cmpw    $record, %ax
        je      4f
3:      fatal   "cannot read E:\\TABLE.DAT whole"
4:      movw    $tbuf, %si
        movw    $cbuf, %di
        movw    $name_max, %cx
        rep movsb
        movb    $0, cbuf + name_max - 1
        call    new_entry
        jnc     6f
        fatal   "the table is full"
6:      movw    tbuf + name_max, %ax
        movw    %ax, ebuf + e_attr
        movw    tbuf + name_max + 2, %ax
        andw    $f_critical, %ax
        movw    %ax, ebuf + e_flags
        call    store_slot
        jmp     2b
5:      movb    $0x3e, %ah
        movw    t_handle, %bx
        int     $0x21
        ret

// load_exec: the program's path and tail from EXEC.DAT, and its
// environment into a block of its own, once the watch's block is down to
// its own size, so that the program can have the rest.
load_exec:
        movw    $0x3d00, %ax
        movw    $exec_name, %dx
        int     $0x21
        jc      1f
        movw    %ax, t_handle
        movw    %ax, %bx
        movb    $0x3f, %ah
        movw    $head, %cx
        movw    $prog_path, %dx
        int     $0x21
        jc      1f
        cmpw    $head, %ax
        jne     1f
        movw    $0x4202, %ax            // the environment's size
        movw    t_handle, %bx
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        jc      1f
        subw    $head, %ax
        sbbw    $0, %dx
        jnz     1f
        cmpw    $env_max, %ax
        ja      1f
        movw    %ax, env_len
        movw    $0x4200, %ax
        movw    t_handle, %bx
        xorw    %cx, %cx
        movw    $head, %dx
        int     $0x21
        jc      1f
        movw    $__bss_end + 15, %bx    // the PSP, the watch and its data
        shrw    $4, %bx
        movb    $0x4a, %ah
        int     $0x21
        jc      2f
        movw    env_len, %bx
        addw    $15, %bx
        shrw    $4, %bx
        jnz     3f
        incw    %bx
3:      movb    $0x48, %ah
        int     $0x21
        jc      2f
        movw    %ax, exec_block
        pushw   %ds
        movw    %ax, %ds
        movb    $0x3f, %ah
        movw    %cs:t_handle, %bx
        movw    %cs:env_len, %cx
        xorw    %dx, %dx
        int     $0x21
        popw    %ds
        jc      1f
        cmpw    env_len, %ax
        jne     1f
        movb    $0x3e, %ah
        movw    t_handle, %bx
        int     $0x21
        ret
1:      fatal   "cannot read E:\\EXEC.DAT whole"
2:      fatal   "DOS has no memory for the program's environment"

// set_output: OUT.TXT as our handle 1, which the program inherits; its
// entry in the system's file table, to count what the program gives it.
set_output:
        movb    $0x3c, %ah
        xorw    %cx, %cx
        movw    $out_name, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movb    $0x46, %ah
        movw    $1, %cx
        int     $0x21
        jc      1f
        movb    $0x3e, %ah
        int     $0x21
        lesw    0x34, %di               // our handle table
        movb    %es:1(%di), %al
        movb    %al, out_sft
        pushw   %cs
        popw    %es
        ret
1:      fatal   "cannot make E:\\OUT.TXT the program's standard output"

// set_input: the COMMAND.COM that runs a sysop's batch file takes its
// lines from E:\JOB\IN.TXT, as if they were typed (watcher.py).
set_input:
        movw    $0x3d00, %ax
        movw    $in_name, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movb    $0x46, %ah
        xorw    %cx, %cx
        int     $0x21
        jc      1f
        movb    $0x3e, %ah
        int     $0x21
        ret
1:      fatal   "cannot make E:\\JOB\\IN.TXT the standard input of COMMAND.COM"

watch:
        save
        movw    %sp, %cs:r_sp
        movb    $0, %cs:r_cf
        ours
        call    trace
        movb    r_ax + 1, %al
        cmpb    $0x3f, %al
        je      read
        cmpb    $0x40, %al
        je      write
        cmpb    $0x3e, %al
        je      close
        cmpb    $0x41, %al
        je      delete
        cmpb    $0x43, %al
        je      attributes
        cmpb    $0x4e, %al
        je      find_first
        cmpb    $0x4f, %al
        je      find_next
        cmpb    $0x57, %al
        je      handle_time
        cmpb    $0x6c, %al
        je      open_ext
        cmpb    $0x3d, %al
        je      open
        cmpb    $0x3c, %al
        je      create
        cmpb    $0x5b, %al
        je      create
        cmpb    $0x56, %al
        je      rename
        cmpb    $0x39, %al
        jb      1f
        cmpb    $0x3b, %al
        jbe     folder
1:      cmpb    $0x02, %al
        je      char_out
        cmpb    $0x06, %al
        je      char_out
        cmpb    $0x09, %al
        je      char_out
        cmpb    $0x13, %al
        je      fcb_write
        cmpb    $0x4c, %al
        je      exit
        cmpb    $0x16, %al
        je      fcb_write
        cmpb    $0x17, %al
        je      fcb_write
// pass: the call to DOSBox as the program made it; one whose answer the
// trace awaits is made from here, to see it.
pass:   cmpw    $0, %cs:pend_len
        je      1f
        call    through
        jmp     finish
1:      restore
        ljmpw   *%cs:old21

// AH=4Ch: the program's files that DOS closes as it ends are noted first,
// as at a close; when COMMAND.COM, running a batch file, ends, the
// ERRORLEVEL that the batch file leaves is the status of the run, and how
// far it read its standard input tells whether the batch file took keys.
exit:   call    leave_files
        call    shell_call
        jnz     pass
        movb    $0x4d, %ah
        dos
        movw    %ax, status
        movw    $0x4201, %ax            // how far it read its lines: "I"
        xorw    %bx, %bx
        xorw    %cx, %cx
        xorw    %dx, %dx
        dos
        jc      pass
        movw    %dx, %bx
        shll    $16, %ebx
        movw    %ax, %bx
        pushw   %cs
        popw    %es
        movw    $line, %di
        movw    $('I' | ' ' << 8), %ax
        stosw
        movl    %ebx, %eax
        call    hex8
        call    write_line
        jmp     pass

// leave_files: the current program's handles no longer name their files;
// those whose attributes or time it set are written out and noted.
leave_files:
        call    psp
        movw    %bx, %dx
        movw    $htable, %bx
1:      cmpb    $0, (%bx)
        je      3f
        cmpw    h_psp(%bx), %dx
        jne     3f
        pushw   %bx
        pushw   %dx
        movw    %bx, %si
        movw    $cbuf, %di
        movw    $name_max, %cx
        rep movsb
        movb    $0, (%bx)
        movw    h_num(%bx), %bx
        call    note_open
        popw    %dx
        popw    %bx
3:      addw    $h_size, %bx
        cmpw    $htable + handles * h_size, %bx
        jb      1b
        ret

// note_open: when the program has set the attributes or time of the file
// in cbuf, which it has open as handle BX, DOSBox writes out what it holds
// of the file and the runner notes it.
note_open:
        pushw   %bx
        call    find_entry
        popw    %bx
        jc      1f
        testb   $f_set_attr | f_set_time, ebuf + e_flags
        jz      1f
        movw    $0x4201, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        dos
        movb    $'H', %al
        jmp     snap
1:      ret

// shell_call: ZF when the call is COMMAND.COM's own, as our child that
// runs a batch file.
shell_call:
        cmpb    $0, prog_path + shell
        je      1f
        call    psp
        pushw   %es
        movw    %bx, %es
        movw    %es:0x16, %ax           // its parent
        popw    %es
        movw    %cs, %bx
        cmpw    %bx, %ax
        ret
1:      cmpb    $1, prog_path + shell   // ZF clear
        ret

// finish: back to the program with the registers r_*, the carry r_cf;
// the call's trace line, when it awaits the answer, with it.
finish: cmpw    $0, %cs:pend_len
        je      1f
        ours
        call    answered
1:      restore
        pushw   %bp
        movw    %sp, %bp
        cmpb    $0, %cs:r_cf
        je      1f
        orb     $1, 6(%bp)
        jmp     2f
1:      andb    $0xfe, 6(%bp)
2:      popw    %bp
        iretw

// refuse: the error AX, carry set.
refuse: movw    %ax, r_ax
        movb    $1, r_cf
        jmp     finish

// through: the program's call as it made it, to DOSBox; its results
// become r_* and r_cf.  Returns with ours.
through:
        restore
        dos
        save
        movb    $0, %cs:r_cf
        adcb    $0, %cs:r_cf
        ours
        ret

// device: ZF clear when the handle r_bx is a device (DL its information:
// bit 7 a device, bit 2 NUL); the carry set when there is no such handle.
device: movw    $0x4400, %ax
        movw    r_bx, %bx
        dos
        jc      1f
        testb   $0x80, %dl
1:      ret

read:   call    device
        jc      pass
        jz      pass
        testb   $0x04, %dl
        jz      pass
        movw    $0, r_ax                // nothing read, no error
        jmp     finish

// AH=40h: what the handle writes to a file counts, up to the cap; a write
// past it writes what room is left, as on a full disk.  CX=0 truncates
// and writes nothing.
write:  cmpw    $0, r_cx
        je      pass
        call    device
        jc      pass
        jnz     pass
        movl    $write_cap, %eax
        subl    written, %eax
        movzwl  r_cx, %ecx
        cmpl    %ecx, %eax
        jae     1f
        movw    %ax, r_cx
        cmpb    $0, capped
        jne     1f
        movb    $1, capped
        movw    $line, %di
        movb    $'W', %al
        stosb
        call    write_line
1:      cmpw    $0, r_cx
        jne     2f
        movw    $0, r_ax
        jmp     finish
2:      movw    r_bx, %cx
        call    to_output
        movb    %al, t_out
        movw    r_cx, %ax
        movw    %ax, t_cx
        call    through
        cmpb    $0, r_cf
        jne     finish
        movzwl  r_ax, %eax
        addl    %eax, written
        cmpb    $0, t_out
        je      finish
        movzwl  t_cx, %eax
        addl    %eax, out_bytes
        jmp     finish

// to_output: AL 1 when handle CX of the current program is OUT.TXT.
to_output:
        call    psp
        pushw   %es
        movw    %bx, %es
        movw    %cx, %bx
        xorb    %al, %al
        cmpw    %es:0x32, %bx           // the size of its handle table
        jae     1f
        lesw    %es:0x34, %di
        movb    %es:(%bx,%di), %ah
        cmpb    out_sft, %ah
        jne     1f
        incb    %al
1:      popw    %es
        ret

// AH=02h, 06h (DL not FFh) and 09h write to standard output: what they
// give OUT.TXT counts, a character each, or the text up to its "$".
char_out:
        movw    $1, %cx
        call    to_output
        testb   %al, %al
        jz      pass
        cmpb    $0x09, r_ax + 1
        je      1f
        cmpb    $0x06, r_ax + 1
        jne     2f
        cmpb    $0xff, r_dx
        je      pass
2:      incl    out_bytes
        jmp     pass
1:      pushw   %ds
        ldsw    %cs:r_dx, %si
        movw    %cs:r_ds, %ds
        xorl    %ecx, %ecx
3:      lodsb
        cmpb    $'$', %al
        je      4f
        incl    %ecx
        jmp     3b
4:      popw    %ds
        addl    %ecx, out_bytes
        jmp     pass

// Names: DS:DX (at_dx) or DS:SI (at_si) to the far pointer name_at,
// then wild: AL 0 no wildcard, 1 one in the last part, 3 one in a
// folder's part.
at_dx:  movw    r_dx, %ax
        jmp     1f
at_si:  movw    r_si, %ax
1:      movw    %ax, name_at
        movw    r_ds, %ax
        movw    %ax, name_at + 2
wild:   pushw   %ds
        ldsw    %cs:name_at, %si
        xorw    %bx, %bx                // BL: one since the last separator; BH: in a folder
1:      lodsb
        testb   %al, %al
        jz      3f
        cmpb    $'*', %al
        je      2f
        cmpb    $'?', %al
        je      2f
        cmpb    $'\\', %al
        je      4f
        cmpb    $'/', %al
        je      4f
        cmpb    $':', %al
        jne     1b
4:      orb     %bl, %bh
        xorb    %bl, %bl
        jmp     1b
2:      movb    $1, %bl
        jmp     1b
3:      popw    %ds
        movb    %bl, %al
        testb   %bh, %bh
        jz      1f
        movb    $3, %al
1:      ret

// no_wild: to the caller of the service with error 3 for a wildcard in a
// folder, error AX for one in the last part; AL is wild's answer.
        .macro  no_wild error
        cmpb    $3, %al
        je      wild3
        testb   %al, %al
        jz      97f
        movw    $\error, %ax
        jmp     refuse
97:
        .endm
wild3:  movw    $3, %ax
        jmp     refuse

// attr_of: the attributes of the file at name_at in CX as the run knows
// them (the table's, DOSBox's otherwise), its name as AH=60h gives it
// in cbuf (empty when it cannot); the carry set when it is not there.
attr_of:
        pushw   %ds
        ldsw    %cs:name_at, %dx
        movw    $0x4300, %ax
        dos
        popw    %ds
        jc      9f
        movw    %cx, t_attr
        call    canon
        call    find_entry
        movw    t_attr, %cx
        jc      8f
        movw    ebuf + e_attr, %ax
        cmpw    $0xffff, %ax
        je      8f
        andw    $0x10, %cx              // a folder stays one
        andw    $0xffef, %ax
        orw     %ax, %cx
8:      clc
9:      ret

// read_only: to refuse with error 5 when the file at name_at is read-only.
        .macro  not_read_only
        call    attr_of
        jc      98f
        testb   $1, %cl
        jz      98f
        movw    $5, %ax
        jmp     refuse
98:
        .endm

// canon: the name at name_at as AH=60h gives it, to cbuf; empty when it
// cannot or it is longer than a name that is kept.
canon:  pushw   %ds
        ldsw    %cs:name_at, %si
        movw    $cbuf, %di
        movb    $0x60, %ah
        dos
        popw    %ds
        jc      1f
        movw    $cbuf, %di
        movw    $0xffff, %cx
        xorb    %al, %al
        repne scasb
        cmpw    $cbuf + name_max, %di
        jbe     2f
1:      movb    $0, cbuf
2:      ret

// hash: slot, the first place to look for the name in cbuf.
hash:   movw    $cbuf, %si
        xorw    %dx, %dx
1:      lodsb
        testb   %al, %al
        jz      2f
        imulw   $31, %dx, %dx
        xorb    %ah, %ah
        addw    %ax, %dx
        jmp     1b
2:      andw    $slots - 1, %dx
        movw    %dx, slot
        ret

// find_entry: the entry of the name in cbuf to ebuf, its place in slot;
// the carry set when there is none, slot then the free place where it
// would go (FFFFh when the name is empty or the table full).
find_entry:
        cmpb    $0, cbuf
        je      4f
        call    hash
        movw    $slots, %cx
1:      pushw   %cx
        call    load_slot
        popw    %cx
        cmpb    $0, ebuf
        je      3f
        movw    $ebuf, %di
        movw    $cbuf, %si
        call    same
        je      2f
        incw    slot
        andw    $slots - 1, slot
        loop    1b
4:      movw    $0xffff, slot
3:      stc
        ret
2:      clc
        ret

// same: ZF when the names at SI and DI are the same.
same:   lodsb
        cmpb    (%di), %al
        jne     1f
        incw    %di
        testb   %al, %al
        jnz     same
1:      ret

// new_entry: the entry of the name in cbuf, made when there is none,
// in ebuf and slot; the carry set when the name is too long or the table
// is full.  A name once in the table keeps its place for the run (an
// entry that is forgotten says nothing), so that every search for a name
// ends at the first free place.
new_entry:
        call    find_entry
        jnc     3f
        cmpw    $0xffff, slot
        je      4f
        cmpw    $slots - 1, entries
        jae     4f
        incw    entries
        movw    $cbuf, %si
        movw    $ebuf, %di
        movw    $name_max, %cx
        rep movsb
        movw    $0xffff, ebuf + e_attr
        movw    $0, ebuf + e_flags
        call    store_slot
3:      clc
        ret
4:      stc
        ret

// forget: the name in cbuf is deleted: its entry says nothing more but
// its mark, a "D" line.
forget: cmpb    $0, cbuf
        je      1f
        call    find_entry
        jc      2f
        movw    $0xffff, ebuf + e_attr
        andw    $f_critical, ebuf + e_flags
        call    store_slot
2:      movw    $line, %di
        movw    $('D' | ' ' << 8), %ax
        stosw
        call    put_cbuf
        call    write_line
1:      ret

// lost: an "L NAME" line for the name in cbuf: a set that is not kept.
lost:   movb    $'L', %al
// name_line: the line "K NAME" for the name in cbuf, K in AL.
name_line:
        movw    $line, %di
        movb    $' ', %ah
        stosw
        call    put_cbuf
        jmp     write_line

// log_attr: "A XXXX NAME" for the entry in ebuf.
log_attr:
        movw    $line, %di
        movw    $('A' | ' ' << 8), %ax
        stosw
        movw    ebuf + e_attr, %ax
        call    hex4
        movb    $' ', %al
        stosb
        jmp     1f
// log_time: "T TIME DATE NAME" for the entry in ebuf.
log_time:
        movw    $line, %di
        movw    $('T' | ' ' << 8), %ax
        stosw
        movw    ebuf + e_time, %ax
        call    hex4
        movb    $' ', %al
        stosb
        movw    ebuf + e_date, %ax
        call    hex4
        movb    $' ', %al
        stosb
1:      movw    $ebuf, %si
        call    put_si
        jmp     write_line

put_cbuf:
        movw    $cbuf, %si
put_si:
1:      lodsb
        testb   %al, %al
        jz      2f
        stosb
        jmp     1b
2:      ret

// snap_set: snap (AL its kind) when the program has set the attributes or
// the time of the name in cbuf (its entry in ebuf when it has one).
snap_set:
        pushw   %ax
        call    find_entry
        popw    %ax
        jc      1f
        testb   $f_set_attr | f_set_time, ebuf + e_flags
        jnz     snap
1:      ret

// snap: "S NNNN K NAME" for the name in cbuf, K the kind in AL, when it
// is on C:, and the runner's answer awaited: it notes what the file is
// now, to apply the program's sets to it only if it is still that file.
snap:   cmpw    $('C' | ':' << 8), cbuf
        jne     9f
        cmpb    $'\\', cbuf + 2
        jne     9f
        movb    %al, t_kind
        incw    seq
        movw    $line, %di
        movw    $('S' | ' ' << 8), %ax
        stosw
        movw    seq, %ax
        call    hex4
        movb    $' ', %al
        stosb
        movb    t_kind, %al
        stosb
        movb    $' ', %al
        stosb
        call    put_cbuf
        call    write_line
        call    ours_psp
        movw    $0x4201, %ax            // DOSBox writes out what it holds of the log
        movw    log, %bx
        xorw    %cx, %cx
        xorw    %dx, %dx
        dos
        movw    $want, %di
        movw    seq, %ax
        call    hex4
        call    ticks
        movw    %ax, t_tick
1:      movw    $0x3d00, %ax
        movw    $ack_name, %dx
        dos
        jc      2f
        movw    %ax, %bx
        movb    $0x3f, %ah
        movw    $4, %cx
        movw    $abuf, %dx
        dos
        movb    $0x3e, %ah
        dos
        movw    $abuf, %si
        movw    $want, %di
        movw    $4, %cx
        repe cmpsb
        je      3f
2:      call    ticks
        subw    t_tick, %ax
        cmpw    $ack_ticks, %ax
        jb      1b
        call    their_psp               // no answer: "U NNNN", the note void
        movw    $line, %di
        movw    $('U' | ' ' << 8), %ax
        stosw
        movw    seq, %ax
        call    hex4
        jmp     write_line
3:      call    their_psp
9:      ret

// ticks: AX the BIOS clock's count.
ticks:  pushw   %es
        movw    $0x40, %ax
        movw    %ax, %es
        movw    %es:0x6c, %ax
        popw    %es
        ret

// folder: AH=39h-3Bh, a folder made, deleted or made the current one.
folder: call    at_dx
        no_wild 3
        jmp     pass

// AH=3Ch and 5Bh: a file made.  Its attributes CX and the archive bit, as
// DOS gives them, are the program's setting where they differ from those
// of a plain file or the name had an entry; an old one's entry goes.
create: call    at_dx
        no_wild 3
        cmpb    $0x3c, r_ax + 1
        jne     1f
        not_read_only
1:      call    canon
        movw    r_cx, %ax
        orb     $0x20, %al
        movw    %ax, t_cx
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    keep_handle
        call    find_entry
        jc      2f
        cmpw    $0xffff, ebuf + e_attr
        jne     3f
        testb   $f_time, ebuf + e_flags
        jnz     3f
2:      cmpw    $0x20, t_cx
        je      finish
        jmp     4f
3:      call    forget
4:      call    new_entry
        jnc     5f
        call    lost
        jmp     finish
5:      movw    t_cx, %ax
        movw    %ax, ebuf + e_attr
        andw    $f_critical, ebuf + e_flags
        orw     $f_set_attr, ebuf + e_flags
        call    store_slot
        call    log_attr
        movb    $'H', %al
        call    snap
        jmp     finish

// AH=3Dh: a file opened.
open:   call    at_dx
        no_wild 2
        testb   $0x03, r_ax             // access: 0 is reading only
        jz      1f
        not_read_only
1:      call    canon
opened: call    through
        cmpb    $0, r_cf
        jne     finish
        call    keep_handle
        movb    $'H', %al
        call    snap_set
        jmp     finish

// AH=6Ch: BL the access, DL what to do with a file that is there (2:
// replace it), DS:SI the name.
open_ext:
        call    at_si
        no_wild 2
        testb   $0x03, r_bx
        jnz     1f
        movb    r_dx, %al
        andb    $0x0f, %al
        cmpb    $2, %al
        jne     2f
1:      not_read_only
2:      call    canon
        jmp     opened

// keep_handle: the handle r_ax of the current program names the file in
// cbuf.  The cbuf and t_cx are left as they were.
keep_handle:
        cmpb    $0, cbuf
        je      4f
        call    psp
        movw    %bx, %dx
        movw    r_ax, %cx
        call    find_handle
        jnc     2f
        movw    $htable, %bx
1:      cmpb    $0, (%bx)
        je      2f
        addw    $h_size, %bx
        cmpw    $htable + handles * h_size, %bx
        jb      1b
4:      ret
2:      movw    %dx, h_psp(%bx)
        movw    %cx, h_num(%bx)
        movw    $cbuf, %si
        movw    %bx, %di
        movw    $name_max, %cx
        rep movsb
        ret

// find_handle: BX the slot of handle CX of PSP DX; the carry set when none.
find_handle:
        movw    $htable, %bx
1:      cmpb    $0, (%bx)
        je      2f
        cmpw    h_psp(%bx), %dx
        jne     2f
        cmpw    h_num(%bx), %cx
        je      3f
2:      addw    $h_size, %bx
        cmpw    $htable + handles * h_size, %bx
        jb      1b
        stc
3:      ret

// psp: BX the current program's PSP.
psp:    movb    $0x51, %ah
        dos
        ret

// ours_psp and their_psp: the watch's PSP the current one, for calls on
// its own handles, and the program's again.
ours_psp:
        call    psp
        movw    %bx, t_psp
        movw    %cs, %bx
        jmp     1f
their_psp:
        movw    t_psp, %bx
1:      movb    $0x50, %ah
        dos
        ret

// handle_name: the name of handle r_bx to cbuf (empty when not known).
handle_name:
        movb    $0, cbuf
        call    psp
        movw    %bx, %dx
        movw    r_bx, %cx
        call    find_handle
        jc      1f
        movw    %bx, %si
        movw    $cbuf, %di
        movw    $name_max, %cx
        rep movsb
1:      ret

// AH=3Eh: the handle no longer names its file.  When the program has set
// the file's attributes or time, DOSBox writes out what it holds of the
// file and the runner notes it before the close.
close:  call    psp
        movw    %bx, %dx
        movw    r_bx, %cx
        call    find_handle
        jc      pass
        movw    %bx, %si
        movw    $cbuf, %di
        movw    $name_max, %cx
        rep movsb
        movb    $0, (%bx)
        movw    r_bx, %bx
        call    note_open
        jmp     pass

// AH=41h: a file deleted.  One that is there and that the table marks
// meets a critical error, as on a write-protected disk, where DOS finds
// the file and fails as it writes the folder; a read-only file is refused
// before that.
delete: call    at_dx
        no_wild 2
        call    attr_of
        jc      1f                      // not there: DOSBox's answer
        testb   $1, %cl
        jz      2f
        movw    $5, %ax
        jmp     refuse
2:      call    find_entry              // of the name in cbuf
        jc      1f
        testb   $f_critical, ebuf + e_flags
        jnz     critical
1:      call    canon
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    forget
        jmp     finish

// critical: the deletion at hand meets a critical error.  DOS raises
// interrupt 24h on the program's stack: the registers of its INT 21h call
// (AX, BX, CX, DX, SI, DI, BP, DS, ES) pushed on the frame of that call;
// AH what failed (1Dh: a write to a folder of a disk, Retry and Fail
// allowed), AL the drive (2: C:), DI the error (0: the disk is
// write-protected), BP:SI the drive's device header.  A handler may never
// come back (the program's drops the frame, gives the call its error and
// returns to the program itself); one that comes back answers in AL:
// Retry makes the call again, Abort ends the program, Fail, and Ignore,
// which DOS does not allow here, fail the call with error 53h.  While the
// vector is still the system's, whose handler would put its question and
// wait for a key, nothing more would happen: the program is ended there.
// Either end is logged for the runner, which cannot give it.
critical:
        xorw    %ax, %ax
        movw    %ax, %es
        movl    %es:0x90, %eax          // the vector of interrupt 24h
        pushw   %cs
        popw    %es
        cmpl    sys24, %eax
        jne     1f
        movb    $'Q', %al
        jmp     3f
1:      movw    $r_ax, %si              // the call's registers, which the
        movw    $c_regs, %di            // handler's own calls overwrite
        movw    $regs_size, %cx
        rep movsb
        movw    r_sp, %sp
        pushw   r_es
        pushw   r_ds
        pushw   r_bp
        pushw   r_di
        pushw   r_si
        pushw   r_dx
        pushw   r_cx
        pushw   r_bx
        pushw   r_ax
        movw    $0x1d02, %ax
        xorw    %di, %di
        movw    $drive_header, %si
        movw    %cs, %bp
        int     $0x24
        ours                            // it came back
        movb    %al, t_kind
        movw    $c_regs, %si
        movw    $r_ax, %di
        movw    $regs_size, %cx
        rep movsb
        movw    r_sp, %sp
        cmpb    $1, t_kind
        je      delete
        cmpb    $2, t_kind
        je      2f
        movw    $0x53, %ax
        jmp     refuse
2:      call    at_dx                   // Abort: DOS ends the program
        call    canon
        movb    $'K', %al
3:      call    name_line
        call    leave_files
        movw    $0x4c00, %ax
        dos

// AH=43h: AL=0 gives the attributes as the run knows them, AL=1 keeps
// those in CX; a folder or volume bit in CX is refused, as DOS does.
attributes:
        call    at_dx
        no_wild 2
        cmpb    $1, r_ax
        ja      pass
        call    attr_of
        jc      pass                    // DOSBox gives the error
        cmpb    $0, r_ax
        jne     1f
        movw    %cx, r_cx
        jmp     finish
1:      testw   $0x18, r_cx
        jz      2f
        movw    $5, %ax
        jmp     refuse
2:      andw    $0x10, %cx
        orw     r_cx, %cx
        movw    %cx, t_cx
        call    new_entry
        jnc     3f
        call    lost
        jmp     finish
3:      movw    t_cx, %ax
        movw    %ax, ebuf + e_attr
        orw     $f_set_attr, ebuf + e_flags
        call    store_slot
        call    log_attr
        movb    $'N', %al
        call    snap
        jmp     finish

// AX=5700h gives the time kept for the handle's file, AX=5701h keeps it.
handle_time:
        cmpb    $1, r_ax
        ja      pass
        movw    $0x5700, %ax            // a handle that DOSBox knows
        movw    r_bx, %bx
        dos
        jc      refuse
        movw    %cx, t_cx
        movw    %dx, t_dx
        call    handle_name
        cmpb    $0, r_ax
        jne     1f
        call    find_entry
        jc      3f
        testb   $f_time, ebuf + e_flags
        jz      3f
        movw    ebuf + e_time, %ax
        movw    %ax, r_cx
        movw    ebuf + e_date, %ax
        movw    %ax, r_dx
        jmp     finish
3:      movw    t_cx, %ax
        movw    %ax, r_cx
        movw    t_dx, %ax
        movw    %ax, r_dx
        jmp     finish
1:      call    new_entry
        jnc     2f
        cmpb    $0, cbuf
        jne     4f
        movw    $unnamed, %si           // a handle not opened by name
        movw    $cbuf, %di
        call    put_si
        movw    r_bx, %ax
        call    hex4
        movb    $0, (%di)
4:      call    lost
        jmp     finish
2:      movw    r_cx, %ax
        movw    %ax, ebuf + e_time
        movw    r_dx, %ax
        movw    %ax, ebuf + e_date
        orw     $f_time | f_set_time, ebuf + e_flags
        call    store_slot
        call    log_time
        movw    r_bx, %bx
        call    note_open
        jmp     finish

// AH=56h: DS:DX renamed to ES:DI; what is kept of the file goes with it.
rename: call    at_dx
        no_wild 2
        movw    r_di, %ax
        movw    %ax, name_at
        movw    r_es, %ax
        movw    %ax, name_at + 2
        call    wild
        no_wild 3
        call    at_dx
        call    canon
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    find_entry
        jc      finish
        movw    $ebuf + e_attr, %si     // what goes with it
        movw    $t_entry, %di
        movw    $e_size - e_attr, %cx
        rep movsb
        call    forget
        movw    r_di, %ax               // the entry under its new name
        movw    %ax, name_at
        movw    r_es, %ax
        movw    %ax, name_at + 2
        call    canon
        call    new_entry
        jnc     1f
        testb   $f_set_attr | f_set_time, t_entry + e_flags - e_attr
        jz      finish
        call    lost
        jmp     finish
1:      movw    ebuf + e_flags, %dx     // a mark stays with its name
        andw    $f_critical, %dx
        movw    $t_entry, %si
        movw    $ebuf + e_attr, %di
        movw    $e_size - e_attr, %cx
        rep movsb
        andw    $~f_critical, ebuf + e_flags
        orw     %dx, ebuf + e_flags
        call    store_slot
        testb   $f_set_attr, ebuf + e_flags
        jz      2f
        call    log_attr
2:      testb   $f_set_time, ebuf + e_flags
        jz      3f
        call    log_time
3:      movb    $'N', %al
        call    snap_set
        jmp     finish

// AH=4Eh: the search goes on with hidden and system entries too, and the
// attributes that the run knows choose, as DOS chooses by them.
find_first:
        call    at_dx
        cmpb    $3, %al
        je      wild3
        testb   $0x08, r_cx             // a volume label: DOSBox's own
        jnz     pass
        call    canon
        movw    $cbuf, %si              // the folder's part
        movw    $s_pre, %di
        movw    %di, %bx
1:      lodsb
        stosb
        cmpb    $'\\', %al
        jne     2f
        movw    %di, %bx
2:      testb   %al, %al
        jnz     1b
        movb    $0, (%bx)
        movw    r_cx, %ax
        movw    %ax, s_cx
        movb    $0x2f, %ah
        dos
        movw    %bx, s_dta
        movw    %es, s_dta + 2
        ours
        orw     $0x06, r_cx
        call    through
        movw    s_cx, %ax
        movw    %ax, r_cx
        jmp     found

// AH=4Fh: the same for the next entry of the last search.
find_next:
        movb    $0x2f, %ah
        dos
        movw    %es, %ax
        ours
        cmpw    s_dta, %bx
        jne     pass
        cmpw    s_dta + 2, %ax
        jne     pass
        call    through

// The entry in the search record: attributes and time as the run knows
// them; one that the search's attributes do not ask for is passed over.
found:  cmpb    $0, r_cf
        jne     finish
        movw    $s_pre, %si
        movw    $cbuf, %di
1:      lodsb
        testb   %al, %al
        jz      2f
        stosb
        jmp     1b
2:      pushw   %ds
        ldsw    %cs:s_dta, %si
        addw    $0x1e, %si
3:      lodsb
        stosb
        testb   %al, %al
        jnz     3b
        popw    %ds
        cmpw    $cbuf + name_max, %di
        jbe     4f
        movb    $0, cbuf
4:      call    find_entry
        lesw    s_dta, %di
        jc      6f
        movw    ebuf + e_attr, %ax
        cmpw    $0xffff, %ax
        je      5f
        andb    $0xef, %al
        movb    %es:0x15(%di), %ah
        andb    $0x10, %ah
        orb     %ah, %al
        movb    %al, %es:0x15(%di)
5:      testb   $f_time, ebuf + e_flags
        jz      6f
        movw    ebuf + e_time, %ax
        movw    %ax, %es:0x16(%di)
        movw    ebuf + e_date, %ax
        movw    %ax, %es:0x18(%di)
6:      movb    %es:0x15(%di), %al
        pushw   %cs
        popw    %es
        andb    $0x16, %al
        movb    s_cx, %ah
        notb    %ah
        andb    %ah, %al
        jz      finish
        movb    $0x4f, %ah              // not asked for: the next one
        dos
        movw    %ax, r_ax
        movb    $0, r_cf
        adcb    $0, r_cf
        ours
        jmp     found

// AH=13h, 16h, 17h: an FCB that names one read-only file is refused,
// AL=FFh; a deletion makes a "D" line.
fcb_write:
        call    fcb_name
        movw    $fbuf, name_at
        movw    %cs, name_at + 2
        call    wild
        testb   %al, %al
        jnz     pass
        call    attr_of
        jc      1f
        testb   $1, %cl
        jz      1f
        movb    $0xff, r_ax
        jmp     finish
1:      cmpb    $0x13, r_ax + 1
        jne     pass
        call    through
        cmpb    $0, r_ax
        jne     finish
        call    forget
        jmp     finish

// fcb_name: the FCB at DS:DX as D:NAME.EXT to fbuf.
fcb_name:
        pushw   %ds
        movw    $fbuf, %di
        ldsw    %cs:r_dx, %si
        movw    %cs:r_ds, %ds
        cmpb    $0xff, (%si)            // an extended FCB
        jne     1f
        addw    $7, %si
1:      lodsb
        testb   %al, %al
        jnz     2f
        movb    $0x19, %ah              // the current drive
        dos
        incb    %al
2:      addb    $'A' - 1, %al
        movb    $':', %ah
        stosw
        movw    $8, %cx
        call    fcb_part
        movb    $'.', %al
        stosb
        movw    $3, %cx
        call    fcb_part
        cmpb    $'.', %es:-1(%di)
        jne     3f
        decw    %di
3:      movb    $0, %al
        stosb
        popw    %ds
        ret

// fcb_part: CX bytes at DS:SI to ES:DI without the blanks behind them.
fcb_part:
        movw    %di, %bx
1:      lodsb
        stosb
        cmpb    $' ', %al
        je      2f
        movw    %di, %bx
2:      loop    1b
        movw    %bx, %di
        ret

// trace: "21 XXXX" and the name for a call from the code of the program
// that runs, that is, inside the memory block of the current PSP, not
// the watch's own.
trace:  call    shell_call
        je      9f
        call    psp
        movw    r_sp, %si
        movw    %ss:2(%si), %ax         // the caller's CS
        movw    %cs, %dx
        cmpw    %dx, %ax
        je      9f
        cmpw    %bx, %ax
        jb      9f
        subw    %bx, %ax
        decw    %bx
        movw    %bx, %es
        cmpw    %es:3, %ax              // the block's paragraphs
        pushw   %cs
        popw    %es
        jae     9f
        movw    $line, %di
        movw    $('2' | '1' << 8), %ax
        stosw
        movb    $' ', %al
        stosb
        movw    r_ax, %ax
        call    hex4
        movb    r_ax + 1, %al
        movw    $name_calls, %si
1:      cmpb    $0, (%si)
        je      4f
        cmpb    (%si), %al
        je      2f
        incw    %si
        jmp     1b
2:      movb    $' ', %al
        stosb
        cmpb    $0x6c, r_ax + 1
        jne     3f
        ldsw    %cs:r_si, %si
        jmp     5f
3:      ldsw    %cs:r_dx, %si
5:      movw    %cs:r_ds, %ds
        movw    $127, %cx
6:      lodsb
        testb   %al, %al
        jz      7f
        stosb
        loop    6b
7:      pushw   %cs
        popw    %ds
        jmp     8f
4:      movw    $fcb_calls, %si
1:      cmpb    $0, (%si)
        je      8f
        cmpb    (%si), %al
        je      2f
        incw    %si
        jmp     1b
2:      pushw   %di
        call    fcb_name
        popw    %di
        movb    $' ', %al
        stosb
        movw    $fbuf, %si
        call    put_si
8:      cmpw    $0x4301, r_ax
        jne     1f
        movw    $cx_text, %si
        movsw
        movsw
        movw    r_cx, %ax
        call    hex4
1:      cmpw    $0x5701, r_ax
        jne     2f
        movw    $cx_text, %si
        movsw
        movsw
        movw    r_cx, %ax
        call    hex4
        movw    $dx_text, %si
        movsw
        movsw
        movw    r_dx, %ax
        call    hex4
2:      movb    r_ax + 1, %al
        cmpb    $0x3e, %al
        jne     3f
        movw    $bx_text, %si
        movsw
        movsw
        movw    r_bx, %ax
        call    hex4
        jmp     write_line
3:      movw    $answer_calls, %si
4:      cmpb    $0, (%si)
        je      write_line
        cmpb    (%si), %al
        je      5f
        incw    %si
        jmp     4b
5:      movw    %di, %cx                // kept until the answer
        subw    $line, %cx
        movw    %cx, pend_len
        movw    $line, %si
        movw    $pend, %di
        rep movsb
        ret
9:      pushw   %cs
        popw    %es
        ret

// answered: the trace line that awaits the call's answer, with it:
// " -> XXXX", AX, or " -> -" when the call failed.
answered:
        movw    $pend, %si
        movw    $line, %di
        movw    pend_len, %cx
        rep movsb
        movw    $0, pend_len
        movw    $arrow_text, %si
        movsw
        movsw
        movb    $'-', %al
        cmpb    $0, r_cf
        jne     1f
        movw    r_ax, %ax
        call    hex4
        jmp     write_line
1:      stosb
        jmp     write_line

// write_line: the text from line to DI and a line feed to the log, as the
// watch's own: its PSP is the current one for the write.  Every byte
// asked for counts, so that a write that DOSBox cut short shows in the
// count of the last line.
write_line:
        cmpw    $0xffff, log
        je      1f
        movb    $'\n', %al
        stosb
        pushw   %di
        call    ours_psp
        popw    %cx
        subw    $line, %cx
        movzwl  %cx, %eax
        addl    %eax, log_bytes
        movw    $line, %dx
        movw    log, %bx
        movb    $0x40, %ah
        dos
        call    their_psp
1:      ret

// hex8: EAX as eight hex digits at DI.
hex8:   pushl   %eax
        shrl    $16, %eax
        call    hex4
        popl    %eax
// hex4: AX as four hex digits at DI.
hex4:   movw    $4, %cx
1:      rolw    $4, %ax
        pushw   %ax
        andb    $0x0f, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     2f
        addb    $'A' - '0' - 10, %al
2:      stosb
        popw    %ax
        loop    1b
        ret

        .section .rodata
log_name:       .asciz  "E:\\WATCH.TXT"
table_name:     .asciz  "E:\\TABLE.DAT"
exec_name:      .asciz  "E:\\EXEC.DAT"
out_name:       .asciz  "E:\\OUT.TXT"
in_name:        .asciz  "E:\\JOB\\IN.TXT"
ack_name:       .asciz  "E:\\ACK.TXT"
name_calls:
        .byte   0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x41, 0x43, 0x4e, 0x56, 0x5b, 0x6c, 0
fcb_calls:
        .byte   0x0f, 0x13, 0x16, 0x17, 0
answer_calls:
        .byte   0x3c, 0x3d, 0x4e, 0x5b, 0x6c, 0
cx_text:        .ascii  " CX="
dx_text:        .ascii  " DX="
bx_text:        .ascii  " BX="
arrow_text:     .ascii  " -> "
// The device header that a critical error names: drive C:'s, a block
// device of one unit, with no other behind it.
drive_header:
        .word   0xffff, 0xffff, 0x0000, 0, 0
        .byte   1
        .skip   7
unnamed:        .asciz  "handle "

        .data
        .balign 2
exec_block:     .word   0               // the environment block's segment
exec_tail:      .word   child_tail, 0
exec_fcb1:      .word   fcb1, 0
exec_fcb2:      .word   fcb2, 0

        .bss
        .balign 4
log_bytes:      .skip   4               // what the log was given
out_bytes:      .skip   4               // what the program gave OUT.TXT
written:        .skip   4               // what the program wrote to files
mv:                                     // an XMS move: its length,
mv_len:         .skip   4
mv_src:         .skip   2               // source handle (0: a far pointer)
mv_src_off:     .skip   4
mv_dst:         .skip   2               // and destination
mv_dst_off:     .skip   4
xms:            .skip   4               // the XMS driver
old21:          .skip   4               // DOSBox's INT 21h
sys24:          .skip   4               // the system's INT 24h, as we started
name_at:        .skip   4               // the name of the call
s_dta:          .skip   4               // the last search: its record,
s_cx:           .skip   2               // its attributes, its folder
log:            .skip   2               // the log's handle, FFFFh none
xms_handle:     .skip   2
slot:           .skip   2               // the table's place at hand
entries:        .skip   2               // its places taken
seq:            .skip   2               // the last request to the runner
status:         .skip   2
env_len:        .skip   2
saved_sp:       .skip   2
r_ax:           .skip   4               // the program's registers
r_bx:           .skip   4
r_cx:           .skip   4
r_dx:           .skip   4
r_si:           .skip   4
r_di:           .skip   4
r_bp:           .skip   4
r_ds:           .skip   2
r_es:           .skip   2
r_sp:           .skip   2
r_cf:           .skip   1               // the carry it gets back
regs_end:
t_attr:         .skip   2
t_cx:           .skip   2
t_dx:           .skip   2
t_psp:          .skip   2
t_tick:         .skip   2
t_handle:       .skip   2
pend_len:       .skip   2               // the trace line that awaits an answer
xms_held:       .skip   1
capped:         .skip   1               // the cap is reached
out_sft:        .skip   1               // OUT.TXT in the system's file table
t_out:          .skip   1
t_kind:         .skip   1
want:           .skip   4               // the answer awaited
abuf:           .skip   4               // the answer read
x_tail:         .skip   6               // the EXEC's error, in hex
        .balign 2
t_entry:        .skip   e_size - e_attr // an entry's data, moved by a rename
ebuf:           .skip   e_size          // the entry at hand
tbuf:           .skip   record          // a record of TABLE.DAT
prog_path:      .skip   name_max        // EXEC.DAT's first part
child_tail:     .skip   128
fcb1:           .skip   37
fcb2:           .skip   37
s_pre:          .skip   128
cbuf:           .skip   128             // a name as AH=60h gives it
fbuf:           .skip   16              // an FCB's name
line:           .skip   256             // a line of the log
pend:           .skip   256             // the trace line that awaits an answer
c_regs:         .skip   regs_size       // r_ax to r_cf while interrupt 24h runs
htable:         .skip   handles * h_size
        .balign 2
                .skip   256             // the watch's own, to the EXEC
stack_end:

regs_size = regs_end - r_ax

        .section .note.GNU-stack, "", @progbits
