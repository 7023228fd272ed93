// FAULT: writes through a null pointer (one that the compiler cannot see
// as null: GetLastError's 0 at the start), so that it ends by an access
// violation and never calls ExitProcess: what the runner must not take
// for a status of the program's own.  Its own entry point and KERNEL32
// alone, like UNFLAGN.EXE.
#include "platform/windows/kernel32.h"

#include <cstdint>

extern "C" void entry_point()
{
    *(volatile int *)(uintptr_t)GetLastError() = 1;
    ExitProcess(0);
}
