// MANYARGS COUNT PROGRAM [NAME]: runs PROGRAM (a full path) with a command
// line of COUNT one-letter arguments "a" behind NAME (U when left out), all
// joined by single spaces: no shell passes on a line that long.  CreateProcess
// takes at most 32766 characters, so the densest line is "UN" and 16383
// arguments, or "U" and 16383 in 32765.  The program's standard handles are
// ours; its exit status becomes ours.  Exit status 125 when the line would
// not fit 32766 characters or the program cannot be started.  Its own entry
// point and KERNEL32 alone, like UNFLAGN.EXE.

#include "tests/windows/helper.h"

enum { line_max = 32766 };
static char line[line_max + 1];

extern "C" void entry_point()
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

    run_with_line(program, line);
}
