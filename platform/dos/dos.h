// DOS calls and far memory, as the DOS system layer and the start-up use
// them.
// The program is a .COM file: CS, DS, ES and SS all hold the segment of its
// program segment prefix, and every pointer is an offset in that segment.
#ifndef UNFLAG_DOS_H
#define UNFLAG_DOS_H

#include "platform/types.h"

// Registers in and out of one INT 21h call; DS is the program's segment.
struct dos_regs {
    uint16_t ax, bx, cx, dx;
};

// Makes the call; true when DOS set the carry flag (AX holds the error).
bool dos_call(dos_regs *r);

// A near pointer as DOS takes it in DX: its offset in the segment.
inline uint16_t near_offset(const void *p)
{
    return (uint16_t)(uintptr_t)p;
}

// Fields of the program segment prefix, at offset 0 of the segment.
enum {
    psp_env = 0x2C,             // segment of the environment block
    psp_tail = 0x80             // command tail: length byte, text, CR
};

// The program's own segment, that of its program segment prefix.
uint16_t dos_segment();
uint8_t far_byte(uint16_t seg, uint16_t off);
uint16_t far_word(uint16_t seg, uint16_t off);

// The environment block: strings NAME=VALUE, each closed by a NUL, then an
// empty string.  Its segment, 0 when the program has none.
uint16_t env_segment();
// Offset of the empty string that closes the block, or env_limit when it
// does not close within its first 32 KB (the start-up refuses that).
enum { env_limit = 0x8000 };
uint16_t env_end(uint16_t env);

#endif
