// DOS names are 8.3: a longer extension is cut to its first three
// characters, which may well be another file's name.
#ifndef UNFLAG_DOS_NAMES_H
#define UNFLAG_DOS_NAMES_H

#include "platform/types.h"

// Whether every extension in s (from a dot to the next separator) has at
// most three characters.
inline bool dos_extensions_fit(const char *s)
{
    for (int n = -1; *s; s++) {
        if (*s == '.')
            n = 0;
        else if (*s == '\\' || *s == '/')
            n = -1;
        else if (n >= 0 && ++n > 3)
            return false;
    }
    return true;
}

#endif
