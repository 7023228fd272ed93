// What the POSIX stand-in of DOSCALLS adds for its own main() and tests.
#ifndef UNFLAG_OS2_STANDIN_H
#define UNFLAG_OS2_STANDIN_H

#include "platform/os2/doscalls.h"

// The module handle of the program itself, as its main() passes it on.
enum : HMODULE { standin_module = 1 };

// Search handles that DosFindFirst gave out and DosFindClose has not yet
// taken back.
int standin_open_searches();

#endif
