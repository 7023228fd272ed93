// What DOS means by the error code of a failed open.
#ifndef UNFLAG_DOS_OPEN_FAILURE_H
#define UNFLAG_DOS_OPEN_FAILURE_H

#include "platform/system.h"

// File or path not found, no more files, and the network's names for a
// name it does not know.
inline int dos_open_failure(int code)
{
    switch (code) {
    case 2: case 3: case 18: case 53: case 63: case 64: case 67:
        return no_such_file;
    }
    return cannot_open;
}

#endif
