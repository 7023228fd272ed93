// The command line of the Windows test helpers: its words behind the
// program's name, cut in place at blanks (no quotes: the tests pass none).
#ifndef UNFLAG_TEST_WORDS_H
#define UNFLAG_TEST_WORDS_H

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

#endif
