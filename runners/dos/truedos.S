// TRUEDOS.COM [LOG]: stays resident and stands between every later
// program and DOSBox's INT 21h, and answers as DOS does where DOSBox does
// not (runners/dos/README has the list of calls and answers):
//  - a read-only file is not deleted, written, truncated or renamed by
//    FCB (AH=41h, 3Ch, 3Dh with write access, 6Ch, 13h, 16h, 17h): error
//    5 (access denied), AL=FFh for the FCB calls;
//  - the attributes that a program sets (AX=4301h) and the time that it
//    sets on a handle (AX=5701h) are kept here for the rest of the run,
//    given back by AX=4300h, AX=5700h and the search calls AH=4Eh/4Fh,
//    and logged for runners/dos/run to apply to the tree afterwards;
//  - a wildcard in a folder's part of a name matches nothing (error 3),
//    one in the last part of a name that is no search pattern names no
//    file (error 2; 3 for a name being made);
//  - reading (AH=3Fh) from the NUL device reads nothing.
// With LOG (a file that it makes) it writes one line to LOG for each
// INT 21h call made from the code of the program that runs at the time,
// before the call: "21 XXXX" (AX) and the name of the calls that take
// one; and the lines "A XXXX NAME" (attributes set), "T TIME DATE NAME"
// (time set) and "D NAME" (deleted) after such a call succeeded, NAME as
// AH=60h gives it.
// Every other call goes on to DOSBox as if the watch were not there.
        .code16

name_max = 80                           // a name longer than this is not kept
entries = 16                            // files with attributes or a time set
handles = 16                            // files open by name
e_attr = name_max                       // entry: name, attributes (FFFFh none),
e_time = name_max + 2                   // time, date, whether the time is set
e_date = name_max + 4
e_has = name_max + 6
e_size = name_max + 8
h_psp = name_max                        // handle slot: name, PSP, handle
h_num = name_max + 2
h_size = name_max + 4

        .macro  save
        movw    %ax, %cs:r_ax
        movw    %bx, %cs:r_bx
        movw    %cx, %cs:r_cx
        movw    %dx, %cs:r_dx
        movw    %si, %cs:r_si
        movw    %di, %cs:r_di
        movw    %bp, %cs:r_bp
        movw    %ds, %cs:r_ds
        movw    %es, %cs:r_es
        .endm

        .macro  restore
        movw    %cs:r_ax, %ax
        movw    %cs:r_bx, %bx
        movw    %cs:r_cx, %cx
        movw    %cs:r_dx, %dx
        movw    %cs:r_si, %si
        movw    %cs:r_di, %di
        movw    %cs:r_bp, %bp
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

        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movw    $0x81, %si              // the log's name from the command tail
1:      lodsb
        cmpb    $' ', %al
        je      1b
        cmpb    $'\r', %al
        je      3f
        leaw    -1(%si), %dx
2:      lodsb
        cmpb    $' ', %al
        ja      2b
        movb    $0, -1(%si)
        movb    $0x3c, %ah
        xorw    %cx, %cx
        int     $0x21
        jc      3f
        movw    %ax, log
3:      movw    $0x3521, %ax
        int     $0x21
        movw    %bx, old21
        movw    %es, old21 + 2
        movw    $0x2521, %ax
        movw    $watch, %dx
        int     $0x21
        movw    0x2c, %es               // our environment: not needed resident
        movb    $0x49, %ah
        int     $0x21
        movw    $__bss_end + 15, %dx    // the PSP, the watch and its data
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

watch:
        save
        movw    %sp, %cs:r_sp
        movb    $0, %cs:r_cf
        ours
        call    trace
        movb    r_ax + 1, %al
        cmpb    $0x3f, %al
        je      read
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
1:      cmpb    $0x13, %al
        je      fcb_write
        cmpb    $0x16, %al
        je      fcb_write
        cmpb    $0x17, %al
        je      fcb_write
pass:   restore
        ljmpw   *%cs:old21

// finish: back to the program with the registers r_*, the carry r_cf.
finish: restore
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

// BX is the handle.  Device information: bit 7 a device, bit 2 NUL.
read:   movw    $0x4400, %ax
        movw    r_bx, %bx
        dos
        jc      pass
        andb    $0x84, %dl
        cmpb    $0x84, %dl
        jne     pass
        movw    $0, r_ax                // nothing read, no error
        jmp     finish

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
// them (those set here, DOSBox's otherwise), its name as AH=60h gives it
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
        movw    e_attr(%bx), %ax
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

// find_entry: BX the entry of the name in cbuf; the carry set when none.
find_entry:
        cmpb    $0, cbuf
        je      3f
        movw    $table, %bx
1:      movw    %bx, %di
        movw    $cbuf, %si
        call    same
        je      2f
        addw    $e_size, %bx
        cmpw    $table + entries * e_size, %bx
        jb      1b
3:      stc
2:      ret

// same: ZF when the names at SI and DI are the same.
same:   lodsb
        cmpb    (%di), %al
        jne     1f
        incw    %di
        testb   %al, %al
        jnz     same
1:      ret

// new_entry: BX the entry of the name in cbuf, made when there is none;
// the carry set when the name or the table is too long.
new_entry:
        call    find_entry
        jnc     3f
        cmpb    $0, cbuf
        je      4f
        movw    $table, %bx
1:      cmpb    $0, (%bx)
        je      2f
        addw    $e_size, %bx
        cmpw    $table + entries * e_size, %bx
        jb      1b
4:      stc
        ret
2:      movw    $cbuf, %si
        movw    %bx, %di
        movw    $name_max, %cx
        rep movsb
        movw    $0xffff, e_attr(%bx)
        movw    $0, e_has(%bx)
3:      clc
        ret

// forget: the name in cbuf is deleted: its entry goes, a "D" line.
forget: cmpb    $0, cbuf
        je      1f
        call    find_entry
        jc      2f
        movb    $0, (%bx)
2:      movw    $line, %di
        movw    $('D' | ' ' << 8), %ax
        stosw
        call    put_cbuf
        call    write_line
1:      ret

// log_attr: "A XXXX NAME" for the entry BX.
log_attr:
        movw    $line, %di
        movw    $('A' | ' ' << 8), %ax
        stosw
        movw    e_attr(%bx), %ax
        call    hex4
        movb    $' ', %al
        stosb
        jmp     1f
// log_time: "T TIME DATE NAME" for the entry BX.
log_time:
        movw    $line, %di
        movw    $('T' | ' ' << 8), %ax
        stosw
        movw    e_time(%bx), %ax
        call    hex4
        movb    $' ', %al
        stosb
        movw    e_date(%bx), %ax
        call    hex4
        movb    $' ', %al
        stosb
1:      call    put_cbuf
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

// folder: AH=39h-3Bh, a folder made, deleted or made the current one.
folder: call    at_dx
        no_wild 3
        jmp     pass

// AH=3Ch and 5Bh: a file made.  Its attributes CX are kept as if set by
// AX=4301h; an old one's attributes go.
create: call    at_dx
        no_wild 3
        cmpb    $0x3c, r_ax + 1
        jne     1f
        not_read_only
1:      call    canon
        movw    r_cx, %ax               // the attributes it is made with
        orb     $0x20, %al              // and the archive bit, as DOS does
        movw    %ax, t_cx
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    keep_handle
        call    new_entry
        jc      finish
        movw    t_cx, %ax
        movw    %ax, e_attr(%bx)
        movw    $0, e_has(%bx)
        call    log_attr
        jmp     finish

// AH=3Dh: a file opened.
open:   call    at_dx
        no_wild 2
        testb   $0x03, r_ax             // access: 0 is reading only
        jz      1f
        not_read_only
1:      call    canon
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    keep_handle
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
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    keep_handle
        jmp     finish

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

// AH=3Eh: the handle no longer names its file.
close:  call    psp
        movw    %bx, %dx
        movw    r_bx, %cx
        call    find_handle
        jc      pass
        movb    $0, (%bx)
        jmp     pass

// AH=41h: a file deleted.
delete: call    at_dx
        no_wild 2
        not_read_only
        call    canon
        call    through
        cmpb    $0, r_cf
        jne     finish
        call    forget
        jmp     finish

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
        jc      pass
        movw    t_cx, %ax
        movw    %ax, e_attr(%bx)
        call    log_attr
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
        cmpw    $0, e_has(%bx)
        je      3f
        movw    e_time(%bx), %ax
        movw    %ax, r_cx
        movw    e_date(%bx), %ax
        movw    %ax, r_dx
        jmp     finish
3:      movw    t_cx, %ax
        movw    %ax, r_cx
        movw    t_dx, %ax
        movw    %ax, r_dx
        jmp     finish
1:      call    new_entry
        jc      finish                  // DOSBox keeps no time
        movw    r_cx, %ax
        movw    %ax, e_time(%bx)
        movw    r_dx, %ax
        movw    %ax, e_date(%bx)
        movw    $1, e_has(%bx)
        call    log_time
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
        movw    %bx, t_cx
        call    forget
        movw    r_di, %ax               // the entry under its new name
        movw    %ax, name_at
        movw    r_es, %ax
        movw    %ax, name_at + 2
        call    canon
        movw    t_cx, %bx
        movw    $cbuf, %si
        movw    %bx, %di
        movw    $name_max, %cx
        rep movsb
        cmpw    $0xffff, e_attr(%bx)
        je      1f
        call    log_attr
        movw    t_cx, %bx
1:      cmpw    $0, e_has(%bx)
        je      finish
        call    log_time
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
        movw    e_attr(%bx), %ax
        cmpw    $0xffff, %ax
        je      5f
        andb    $0xef, %al
        movb    %es:0x15(%di), %ah
        andb    $0x10, %ah
        orb     %ah, %al
        movb    %al, %es:0x15(%di)
5:      cmpw    $0, e_has(%bx)
        je      6f
        movw    e_time(%bx), %ax
        movw    %ax, %es:0x16(%di)
        movw    e_date(%bx), %ax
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
trace:  cmpw    $0xffff, log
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
2:      jmp     write_line
9:      pushw   %cs
        popw    %es
        ret

// write_line: the text from line to DI and a line feed to the log, as the
// watch's own: its PSP is the current one for the write.
write_line:
        cmpw    $0xffff, log
        je      1f
        movb    $'\n', %al
        stosb
        pushw   %di
        call    psp
        movw    %bx, t_psp
        movw    %cs, %bx
        movb    $0x50, %ah
        dos
        popw    %cx
        subw    $line, %cx
        movw    $line, %dx
        movw    log, %bx
        movb    $0x40, %ah
        dos
        movw    t_psp, %bx
        movb    $0x50, %ah
        dos
1:      ret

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

        .data
log:    .word   0xffff                  // the log's handle, none by default
name_calls:
        .byte   0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x41, 0x43, 0x4e, 0x56, 0x5b, 0x6c, 0
fcb_calls:
        .byte   0x0f, 0x13, 0x16, 0x17, 0
cx_text:        .ascii  " CX="
dx_text:        .ascii  " DX="

        .bss
        .balign 2
old21:  .skip   4                       // DOSBox's INT 21h
r_ax:   .skip   2                       // the program's registers
r_bx:   .skip   2
r_cx:   .skip   2
r_dx:   .skip   2
r_si:   .skip   2
r_di:   .skip   2
r_bp:   .skip   2
r_ds:   .skip   2
r_es:   .skip   2
r_sp:   .skip   2
r_cf:   .skip   2                       // the carry it gets back
t_attr: .skip   2
t_cx:   .skip   2
t_dx:   .skip   2
t_psp:  .skip   2
name_at:        .skip   4               // the name of the call
s_dta:  .skip   4                       // the last search: its record,
s_cx:   .skip   2                       // its attributes, its folder
s_pre:  .skip   128
cbuf:   .skip   128                     // a name as AH=60h gives it
fbuf:   .skip   16                      // an FCB's name
line:   .skip   256                     // a line of the log
table:  .skip   entries * e_size
htable: .skip   handles * h_size

        .section .note.GNU-stack, "", @progbits
