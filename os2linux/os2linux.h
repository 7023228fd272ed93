// What the DOSCALLS on POSIX add for the two starts of the OS/2 program on
// Linux (unflag2's main and the LX loader) and for their tests.
#ifndef UNFLAG_OS2LINUX_OS2LINUX_H
#define UNFLAG_OS2LINUX_OS2LINUX_H

#include "platform/os2/doscalls.h"

// The module handle of the program, as its start passes it on.
enum : HMODULE { os2linux_module = 1 };

// The file of the program module, which DosQueryModuleName names.
void os2linux_set_module(const char *path);

// Search handles that DosFindFirst gave out and DosFindClose has not yet
// taken back.
int os2linux_open_searches();

#endif
