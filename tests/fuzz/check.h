// A failed check ends the run with a message; libFuzzer keeps the input.
#ifndef UNFLAG_FUZZ_CHECK_H
#define UNFLAG_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void check_failed(const char *what, const char *file, int line)
{
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    abort();
}

#define check(c) ((c) ? (void)0 : check_failed(#c, __FILE__, __LINE__))

#endif
