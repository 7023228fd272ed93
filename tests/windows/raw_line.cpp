// RAWLINE PROGRAM [HEX]: runs PROGRAM (a full path) with the command line
// whose bytes HEX spells, two hex digits a byte (empty when left out): a
// line that no shell and no wine argument list hands over unchanged, with
// blanks or tabs before the name, a tab behind it, or text glued to a
// quoted name.  The program's standard handles are ours; its exit status
// becomes ours.  Exit status 125 when HEX is no whole number of bytes or
// the program cannot be started.  Its own entry point and KERNEL32 alone,
// like UNFLAGN.EXE.

#include "tests/windows/helper.h"

static char line[sizeof words_copy / 2 + 1];

// The value of hex digit c, or -1.
static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

extern "C" void raw_start()
{
    char *p = words_behind_name();
    char *program = next_word(&p), *hex = next_word(&p);
    unsigned k = 0;
    for (; hex[0] && hex[1]; hex += 2) {
        int high = hex_digit(hex[0]), low = hex_digit(hex[1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))    // no NUL in a line
            ExitProcess(125);
        line[k++] = (char)(high * 16 + low);
    }
    if (!*program || *hex)
        ExitProcess(125);
    line[k] = 0;
    run_with_line(program, line);
}
