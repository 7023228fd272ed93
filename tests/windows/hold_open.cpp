// HOLDOPEN FILE MARKER: holds FILE open for writing, as a mailer line holds
// its session flag file, letting others read and write it.  Once the file
// is open it creates MARKER, and it closes the file and ends when MARKER
// has been deleted, or after a minute.  Exit status: 0, or 125 when FILE
// cannot be opened or MARKER cannot be made.  Its own entry point and
// KERNEL32 alone, like UNFLAGN.EXE.

#include "tests/windows/helper.h"

// The rest of KERNEL32 that this helper needs.
KERNEL32 void WINAPI Sleep(DWORD ms);

extern "C" void entry_point()
{
    char *p = words_behind_name();
    char *file = next_word(&p), *marker = next_word(&p);
    HANDLE f = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    make_marker(marker);
    for (int i = 0; i < 1200 && GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES; i++)
        Sleep(50);
    CloseHandle(f);
    ExitProcess(0);
}
