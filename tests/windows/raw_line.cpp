// RAWLINE PROGRAM [HEX | @FILE]: runs PROGRAM (a full path) with the
// command line whose bytes HEX spells, two hex digits a byte (empty when
// left out), or that FILE holds: a line that no shell and no wine argument
// list hands over unchanged, with blanks or tabs before the name, a tab
// behind it, text glued to a quoted name, or the 32,766 characters that
// CreateProcess takes, more than a line of ours can spell in hex.  The
// program's standard handles are ours; its exit status becomes ours.  Exit
// status 125 when HEX is no whole number of bytes, FILE cannot be read or
// holds more than 32,766 bytes or a NUL, or the program cannot be started.
// Its own entry point and KERNEL32 alone, like UNFLAGN.EXE.

#include "tests/windows/helper.h"

enum { line_max = 32766 };
static char line[line_max + 2];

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

// The bytes of file name as the line; one more than line_max is too many.
static void read_line(const char *name)
{
    HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    DWORD k = 0, got = 1;
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    while (got && k <= line_max)
        if (!ReadFile(f, line + k, line_max + 1 - k, &got, nullptr))
            ExitProcess(125);
        else
            k += got;
    CloseHandle(f);
    for (DWORD i = 0; i < k; i++)
        if (!line[i])
            ExitProcess(125);
    if (k > line_max)
        ExitProcess(125);
    line[k] = 0;
}

extern "C" void entry_point()
{
    char *p = words_behind_name();
    char *program = next_word(&p), *hex = next_word(&p);
    if (*program && hex[0] == '@') {
        read_line(hex + 1);
        run_with_line(program, line);
    }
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
