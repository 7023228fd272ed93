// Basic types shared by the sweeper and the services.
#ifndef UNFLAG_TYPES_H
#define UNFLAG_TYPES_H

#include <cstddef>
#include <cstdint>

// The program's int: 16 bits on DOS, 32 bits on OS/2 and Windows.  The
// compiler's own int is 32 bits everywhere, also under g++ -m16, so every
// value that the program calls an int is of this type instead.
#ifndef UNFLAG_INT_BITS
#error "UNFLAG_INT_BITS must be 16 or 32"
#endif
#if UNFLAG_INT_BITS == 16
typedef int16_t tint;
typedef uint16_t tuint;
#elif UNFLAG_INT_BITS == 32
typedef int32_t tint;
typedef uint32_t tuint;
#else
#error "UNFLAG_INT_BITS must be 16 or 32"
#endif

// A last-write time in local time: time word low (sec/2, min, hour),
// date word high (day, month, years since 1980).
typedef uint32_t packed_time;

// Variadic arguments without <cstdarg>.
typedef __builtin_va_list va_list_t;
#define va_start_t(ap, last) __builtin_va_start(ap, last)
#define va_arg_t(ap, type) __builtin_va_arg(ap, type)
#define va_end_t(ap) __builtin_va_end(ap)

#endif
