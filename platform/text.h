// The few text helpers of the C library that the sweeper and the services
// need, written here since nothing of it is linked.
#ifndef UNFLAG_TEXT_H
#define UNFLAG_TEXT_H

#include "platform/types.h"

inline size_t text_length(const char *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// White space as the C library's isspace knows it: space, tab, line feed,
// vertical tab, form feed, carriage return.
inline bool is_space(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

#endif
