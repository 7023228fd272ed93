// The formatter under print and format_text: %s, %d (signed, the program's
// int), %X with an optional 0 flag and width (the unsigned bits of the
// program's int), %%.
#ifndef UNFLAG_FORMAT_H
#define UNFLAG_FORMAT_H

#include "platform/types.h"

// Where formatted text goes, one character at a time; len counts every
// character offered, also those that found no room.
struct sink {
    void (*put)(sink *s, char c);
    char *buf;
    size_t cap, len;
};

void format_to(sink *s, const char *fmt, va_list_t ap);
void put_text(sink *s, const char *t);

#endif
