// The POSIX process entry of the stand-in: it hands UNFLAG2 what OS/2 hands
// a program at start, the environment block and the command-line block.
// The argument text is argv[1..] joined by single spaces, so a runner can
// pass a raw OS/2 command line as one argument.
#include "platform/os2/start.h"
#include "platform/os2/standin/standin.h"

#include <cstring>
#include <unistd.h>

extern char **environ;

// OS/2 keeps each of the two blocks within a 64 KB segment.
enum { block_size = 64 * 1024 };
static char cmd_block[block_size];
static char env_block[block_size];

// OS/2 would not start the program; say so the way a runner does.
[[noreturn]] static void cannot_start(const char *what)
{
    static const char head[] = "unflag2: cannot start: ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, what, strlen(what));
    (void)!write(2, "\n", 1);
    _exit(125);
}

// Appends s (n bytes) to the block at *len.
static bool append(char *block, size_t *len, const char *s, size_t n)
{
    if (*len + n > block_size)
        return false;
    memcpy(block + *len, s, n);
    *len += n;
    return true;
}

int main(int argc, char **argv)
{
    size_t len = 0;
    bool ok = append(cmd_block, &len, argv[0], strlen(argv[0]) + 1);
    for (int i = 1; ok && i < argc; i++)
        ok = (i == 1 || append(cmd_block, &len, " ", 1)) &&
             append(cmd_block, &len, argv[i], strlen(argv[i]));
    ok = ok && append(cmd_block, &len, "\0", 2);
    if (!ok)
        cannot_start("the command line does not fit its 64 KB block");

    len = 0;
    ok = true;
    for (char **e = environ; ok && *e; e++)
        ok = append(env_block, &len, *e, strlen(*e) + 1);
    ok = ok && append(env_block, &len, "", 1);
    if (!ok)
        cannot_start("the environment does not fit its 64 KB block");

    os2_entry(standin_module, 0, env_block, cmd_block);
}
