// The process entry of UNFLAG2.
#ifndef UNFLAG_OS2_START_H
#define UNFLAG_OS2_START_H

#include "platform/os2/doscalls.h"

// OS/2 starts a program here with its module handle, a reserved 0, the
// environment block ("NAME=value" strings, an empty one at the end) and the
// command-line block (the program name as invoked, then the argument text,
// each closed by a NUL, and one more NUL).  It never returns.
extern "C" [[noreturn]] ULONG APIENTRY entry_point(HMODULE hmod, ULONG reserved,
                                                   PCSZ env, PCSZ cmdline);

// Where env_value looks from now on: the environment block of the entry.
void os2_keep_environment(PCSZ env);

#endif
