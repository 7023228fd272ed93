/* HOLDOPEN FILE MARKER: holds FILE open for writing, as a mailer line holds
   its session flag file, letting others read and write it.  Once the file
   is open it creates MARKER, and it closes the file and ends when MARKER
   has been deleted, or after a minute.  Exit status: 0, or 125 when FILE
   cannot be opened or MARKER cannot be made.  Its own entry point and
   KERNEL32 alone, like UNFLAGN.EXE. */

typedef unsigned long DWORD;
typedef int BOOL;
typedef void *HANDLE;

#define INVALID_HANDLE_VALUE ((HANDLE)-1)
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFUL
#define GENERIC_WRITE 0x40000000UL
#define FILE_SHARE_READ 1
#define FILE_SHARE_WRITE 2
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3

__declspec(dllimport) HANDLE __stdcall CreateFileA(const char *, DWORD, DWORD, void *,
                                                   DWORD, DWORD, HANDLE);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE);
__declspec(dllimport) DWORD __stdcall GetFileAttributesA(const char *);
__declspec(dllimport) void __stdcall Sleep(DWORD);
__declspec(dllimport) char *__stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

static char args[1024];

/* The two words behind the program's name, NUL-terminated in args. */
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

void hold_start(void)
{
    char *file, *marker;
    split(GetCommandLineA(), &file, &marker);
    HANDLE f = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                           OPEN_EXISTING, 0, 0);
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    HANDLE m = CreateFileA(marker, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    if (m == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    CloseHandle(m);
    for (int i = 0; i < 1200 && GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES; i++)
        Sleep(50);
    CloseHandle(f);
    ExitProcess(0);
}
