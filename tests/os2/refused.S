// Programs that the LX binder must refuse, one per case.
        .text
        .globl  entry_point
entry_point:
#if defined(UNDEFINED)
        call    memcpy                  // no DOSCALLS entry
#elif defined(PC16)
        .word   elsewhere - .           // a 16-bit PC-relative field
        .section .text.elsewhere, "ax"
elsewhere:
        ret
#elif defined(CROSS_OBJECT)
        call    in_data                 // PC-relative from code into data
        .data
in_data:
        .long   0
#endif
