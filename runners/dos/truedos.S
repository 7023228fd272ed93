// TRUEDOS.COM: stays resident and stands between every later program and
// DOSBox's INT 21h where DOSBox answers otherwise than DOS:
//  - deleting a file that is read-only (AH=41h), opening it for writing
//    (AH=3Dh with write or read-write access) or creating it afresh
//    (AH=3Ch): DOSBox does it, DOS refuses with error 5 (access denied).
//    The watch asks for the file's attributes (AX=4300h) and refuses the
//    call itself when they say so; DOSBox keeps attributes only on a FAT
//    disk image, where runners/dos/run runs a tree that holds read-only
//    files;
//  - reading (AH=3Fh) from the NUL device: DOSBox fills the buffer with
//    zeros for ever, DOS reads nothing, the end of the file at once.  The
//    watch answers 0 bytes read on a handle whose device information
//    (AX=4400h) says it is the NUL device.
// Every other call goes on to DOSBox as if the watch were not there.
// runners/dos/run starts it before the program.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        movw    $0x3521, %ax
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
        cmpb    $0x41, %ah
        je      writes
        cmpb    $0x3c, %ah
        je      writes
        cmpb    $0x3f, %ah
        je      read
        cmpb    $0x3d, %ah
        jne     pass
        testb   $0x03, %al              // access: 0 is reading only
        jnz     writes
pass:   ljmpw   *%cs:old21

// A call that would change the file that DS:DX names.  A file whose
// attributes cannot be read (one that is not there) is left to DOSBox.
writes:
        pushw   %ax
        pushw   %cx
        movw    $0x4300, %ax
        pushfw
        lcallw  *%cs:old21
        jc      1f
        testb   $0x01, %cl              // read-only
        jnz     2f
1:      popw    %cx
        popw    %ax
        jmp     pass
2:      popw    %cx
        popw    %ax
        movw    $5, %ax
        pushw   %bp                     // carry into the caller's FLAGS
        movw    %sp, %bp
        orb     $1, 6(%bp)
        popw    %bp
        iretw

// BX is the handle.  Device information: bit 7 a device, bit 2 NUL.
read:
        pushw   %ax
        pushw   %dx
        movw    $0x4400, %ax
        pushfw
        lcallw  *%cs:old21
        jc      1f
        andb    $0x84, %dl
        cmpb    $0x84, %dl
        je      2f
1:      popw    %dx
        popw    %ax
        jmp     pass
2:      popw    %dx
        popw    %ax
        xorw    %ax, %ax                // nothing read, no error
        pushw   %bp
        movw    %sp, %bp
        andb    $0xfe, 6(%bp)
        popw    %bp
        iretw

        .bss
        .balign 2
old21:  .skip   4                       // DOSBox's INT 21h

        .section .note.GNU-stack, "", @progbits
