// What OS/2 means by the error code of a failed open.
#ifndef UNFLAG_OS2_OPEN_FAILURE_H
#define UNFLAG_OS2_OPEN_FAILURE_H

#include "platform/system.h"

// DOS's codes for a name that is not there, and OS/2's own for an open of
// a file that does not exist (110) and a name it cannot take (123).
inline int os2_open_failure(int code)
{
    switch (code) {
    case 2: case 3: case 18: case 53: case 63: case 64: case 67: case 110: case 123:
        return no_such_file;
    }
    return cannot_open;
}

#endif
