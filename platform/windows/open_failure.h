// What Windows means by the error code of a failed open.
#ifndef UNFLAG_WINDOWS_OPEN_FAILURE_H
#define UNFLAG_WINDOWS_OPEN_FAILURE_H

#include "platform/system.h"

// The codes of DOS and OS/2 for a name that is not there, which Windows
// keeps: 110 (open failed) and 123 (a name it cannot take) among them.
inline int windows_open_failure(int code)
{
    switch (code) {
    case 2: case 3: case 18: case 53: case 63: case 64: case 67: case 110: case 123:
        return no_such_file;
    }
    return cannot_open;
}

#endif
