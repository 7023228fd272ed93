// The system's own cost of a flag on OS/2, for the baselines of the bench:
// look the path up as UNFLAG2 does (DosFindFirst, attribute 0,
// FIL_STANDARD), give the handle back, delete it.
#ifndef BENCH_OS2_FLAG_H
#define BENCH_OS2_FLAG_H

#include "platform/os2/doscalls.h"

// Whether path was found and deleted.
static inline bool find_and_delete(const char *path)
{
    FILEFINDBUF3 buf;
    HDIR dir = HDIR_CREATE;
    ULONG count = 1;
    if (DosFindFirst(path, &dir, FILE_NORMAL, &buf, sizeof(FILEFINDBUF3), &count,
                     FIL_STANDARD) != NO_ERROR)
        return false;
    DosFindClose(dir);
    return DosDelete(path) == NO_ERROR;
}

#endif
