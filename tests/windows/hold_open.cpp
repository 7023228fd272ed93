// HOLDOPEN FILE MARKER: holds FILE open for writing, as a mailer line holds
// its session flag file, letting others read and write it.  Once the file
// is open it creates MARKER, and it closes the file and ends when MARKER
// has been deleted, or after a minute.  Exit status: 0, or 125 when FILE
// cannot be opened or MARKER cannot be made.  Its own entry point and
// KERNEL32 alone, like UNFLAGN.EXE.

#include "platform/windows/kernel32.h"

// The rest of KERNEL32 that this helper needs.
enum : DWORD {
    GENERIC_WRITE = 0x40000000,
    CREATE_ALWAYS = 2,
};

KERNEL32 void WINAPI Sleep(DWORD ms);

static char args[1024];

// The two words behind the program's name, NUL-terminated in args.
static void split(const char *s, char **file, char **marker)
{
    unsigned n = 0;
    if (*s == '"') {
        for (s++; *s && *s != '"'; s++)
            ;
        if (*s)
            s++;
    }
    while (*s && *s != ' ' && *s != '\t')
        s++;
    while (*s && n < sizeof args - 1)
        args[n++] = *s++;
    args[n] = 0;
    char *p = args;
    while (*p == ' ' || *p == '\t')
        p++;
    *file = p;
    while (*p && *p != ' ' && *p != '\t')
        p++;
    if (*p)
        *p++ = 0;
    while (*p == ' ' || *p == '\t')
        p++;
    *marker = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
        p++;
    *p = 0;
}

extern "C" void hold_start()
{
    char *file, *marker;
    split(GetCommandLineA(), &file, &marker);
    HANDLE f = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    HANDLE m = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (m == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    CloseHandle(m);
    for (int i = 0; i < 1200 && GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES; i++)
        Sleep(50);
    CloseHandle(f);
    ExitProcess(0);
}
