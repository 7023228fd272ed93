// The part of KERNEL32 that starts a program, waits for its end and writes
// a file of what came of it, for the runner's launcher and the tests'
// helpers alike (platform/windows/kernel32.h has the rest).
#ifndef UNFLAG_WINDOWS_PROCESS_H
#define UNFLAG_WINDOWS_PROCESS_H

#include "platform/windows/kernel32.h"

enum : DWORD {
    GENERIC_WRITE = 0x40000000,
    CREATE_ALWAYS = 2,
    STD_INPUT_HANDLE = (DWORD)-10,
    STARTF_USESTDHANDLES = 0x100,
    INFINITE = 0xFFFFFFFF,
    WAIT_OBJECT_0 = 0,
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

// The start-up record that hands a program our own standard handles.
static inline STARTUPINFOA our_handles()
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return si;
}

#endif
