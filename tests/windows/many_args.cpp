// MANYARGS COUNT PROGRAM [NAME]: runs PROGRAM (a full path) with a command
// line of COUNT one-letter arguments "a" behind NAME (U when left out), all
// joined by single spaces: no shell passes on a line that long.  CreateProcess
// takes at most 32766 characters, so the densest line is "UN" and 16383
// arguments, or "U" and 16383 in 32765.  The program's standard handles are
// ours; its exit status becomes ours.  Exit status 125 when the line would
// not fit 32766 characters or the program cannot be started.  Its own entry
// point and KERNEL32 alone, like UNFLAGN.EXE.

#include "tests/windows/helper.h"

// The rest of KERNEL32 that this helper needs.
enum : DWORD {
    STD_INPUT_HANDLE = (DWORD)-10,
    STARTF_USESTDHANDLES = 0x100,
    INFINITE = 0xFFFFFFFF,
};

struct STARTUPINFOA {
    DWORD cb;
    char *lpReserved, *lpDesktop, *lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow, cbReserved2;
    void *lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess, hThread;
    DWORD dwProcessId, dwThreadId;
};

KERNEL32 BOOL WINAPI CreateProcessA(const char *app, char *cmdline, SECURITY_ATTRIBUTES *pa,
                                    SECURITY_ATTRIBUTES *ta, BOOL inherit, DWORD flags,
                                    void *env, const char *dir, STARTUPINFOA *si,
                                    PROCESS_INFORMATION *pi);
KERNEL32 DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms);
KERNEL32 BOOL WINAPI GetExitCodeProcess(HANDLE h, DWORD *code);

enum { line_max = 32766 };
static char line[line_max + 1];

extern "C" void many_start()
{
    char *p = words_behind_name();
    char *count = next_word(&p), *program = next_word(&p), *name = next_word(&p);
    DWORD n = 0, k = 0;
    for (; *count >= '0' && *count <= '9' && n <= line_max; count++)
        n = n * 10 + (DWORD)(*count - '0');
    if (!*name)
        name = (char *)"U";
    while (*name && k < line_max)
        line[k++] = *name++;
    if (!*program || *name || n > (line_max - k) / 2)
        ExitProcess(125);
    for (DWORD i = 0; i < n; i++) {
        line[k++] = ' ';
        line[k++] = 'a';
    }
    line[k] = 0;

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(program, line, nullptr, nullptr, 1, 0, nullptr, nullptr, &si, &pi))
        ExitProcess(125);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(pi.hProcess, &status);
    ExitProcess(status);
}
