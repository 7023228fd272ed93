// What the Windows test helpers share: the words of their command line
// behind the program's name, cut in place at blanks (no quotes: the tests
// pass none), and the marker file that tells a test a helper is ready.
#ifndef UNFLAG_TEST_HELPER_H
#define UNFLAG_TEST_HELPER_H

#include "platform/windows/kernel32.h"

static char words_copy[1024];

// The text behind the program's name, copied to words_copy.
static char *words_behind_name()
{
    const char *s = GetCommandLineA();
    if (*s == '"') {
        for (s++; *s && *s != '"'; s++)
            ;
        if (*s)
            s++;
    }
    while (*s && *s != ' ' && *s != '\t')
        s++;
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

enum : DWORD {
    GENERIC_WRITE = 0x40000000,
    CREATE_ALWAYS = 2,
};

// Creates the file marker, empty; ends the helper with status 125 when it
// cannot.
static inline void make_marker(const char *marker)
{
    HANDLE m = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (m == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    CloseHandle(m);
}

#endif
