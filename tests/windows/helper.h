// What the Windows test helpers share: the words of their command line
// behind the program's name, cut in place at blanks (no quotes: the tests
// pass none), the marker file that tells a test a helper is ready, and the
// start of a program with a command line made by the helper.
#ifndef UNFLAG_TEST_HELPER_H
#define UNFLAG_TEST_HELPER_H

#include "platform/windows/command_line.h"
#include "runners/windows/process.h"

static char words_copy[1024];

// The text behind the program's name, copied to words_copy.
static char *words_behind_name()
{
    const char *s = skip_program_name(GetCommandLineA());
    unsigned n = 0;
    while (*s && n < sizeof words_copy - 1)
        words_copy[n++] = *s++;
    words_copy[n] = 0;
    return words_copy;
}

// The next word at *p, NUL-terminated in place; *p then points behind it.
static char *next_word(char **p)
{
    char *s = *p;
    while (*s == ' ' || *s == '\t')
        s++;
    char *w = s;
    while (*s && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
        s++;
    if (*s)
        *s++ = 0;
    *p = s;
    return w;
}

// Creates the file marker, empty; ends the helper with status 125 when it
// cannot.
static inline void make_marker(const char *marker)
{
    HANDLE m = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (m == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    CloseHandle(m);
}

// Runs program (a full path, so that the command line may begin with
// anything) with command line line, our standard handles as its own, and
// ends the helper with its exit status; status 125 when it cannot start.
[[noreturn]] static inline void run_with_line(const char *program, char *line)
{
    STARTUPINFOA si = our_handles();
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(program, line, nullptr, nullptr, 1, 0, nullptr, nullptr, &si, &pi))
        ExitProcess(125);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(pi.hProcess, &status);
    ExitProcess(status);
}

#endif
