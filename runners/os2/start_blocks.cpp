/*
 * Builds the command-line and environment blocks in two static 64 KB buffers and finds a drive
 * letter for a program file that no drive covers. Failures come back as a message text, nullptr
 * meaning success, and cannot_start can print such a text before it ends the process.
 * make_start_blocks has to run before give_module_a_drive, whose setenv would otherwise show up in
 * the copied environment.
 */
#include "runners/os2/start_blocks.h"
#include "runners/os2/os2linux.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char **environ;

char env_block[start_block_size];
char cmd_block[start_block_size];

// Appends s (n bytes) to the block at *len.
static bool append(char *block, size_t *len, const char *s, size_t n)
{
    if (*len + n > start_block_size)
        return false;
    memcpy(block + *len, s, n);
    *len += n;
    return true;
}

const char *make_start_blocks(const char *name, char **args, int n)
{
    size_t len = 0;
    bool ok = append(cmd_block, &len, name, strlen(name) + 1);
    for (int i = 0; ok && i < n; i++)
        ok = (i == 0 || append(cmd_block, &len, " ", 1)) &&
             append(cmd_block, &len, args[i], strlen(args[i]));
    // Takes the written NUL and the literal's own terminator: name A with arguments b and c gives
    // A, NUL, "b c", NUL, NUL, 7 bytes.
    if (!ok || !append(cmd_block, &len, "\0", 2))
        return "the command line does not fit its 64 KB block";

    len = 0;
    ok = true;
    for (char **e = environ; ok && *e; e++)
        ok = append(env_block, &len, *e, strlen(*e) + 1);
    if (!ok || !append(env_block, &len, "", 1))
        return "the environment does not fit its 64 KB block";
    return nullptr;
}

void cannot_start(const char *who, const char *what)
{
    static const char mid[] = ": cannot start: ";
    (void)!write(2, who, strlen(who));
    (void)!write(2, mid, sizeof mid - 1);
    (void)!write(2, what, strlen(what));
    (void)!write(2, "\n", 1);
    _exit(125);
}

const char *give_module_a_drive(const char *file)
{
    static char why[PATH_MAX + 64];
    char name[CCHMAXPATH];
    os2linux_trace_on(false);       // the start's own calls, not the program's
    APIRET rc = DosQueryModuleName(os2linux_module, sizeof name, name);
    os2linux_trace_on(true);
    // Any other result, success included, leaves the drives as they are.
    if (rc != ERROR_PATH_NOT_FOUND)
        return nullptr;
    char folder[PATH_MAX];
    if (!realpath(file, folder)) {
        snprintf(why, sizeof why, "the folder of the file cannot be found: %s", strerror(errno));
        return why;
    }
    *strrchr(folder, '/') = 0;
    char var[] = "OS2LINUX_DRIVE_?";
    char *letter = var + sizeof var - 2;
    // A variable that is set but empty counts as free; reaching C means that D to Z are all taken.
    for (*letter = 'Z'; *letter > 'C'; --*letter) {
        const char *given = getenv(var);
        if (!given || !*given)
            break;
    }
    if (*letter == 'C')
        return "no drive letter is free for the folder of the file";
    os2linux_trace_on(false);
    // A file directly under the root leaves folder empty, hence "/".
    rc = setenv(var, *folder ? folder : "/", 1) != 0
             ? ERROR_PATH_NOT_FOUND : DosQueryModuleName(os2linux_module, sizeof name, name);
    os2linux_trace_on(true);
    if (rc != NO_ERROR) {
        snprintf(why, sizeof why, "the file has no OS/2 path on drive %c:", *letter);
        return why;
    }
    return nullptr;
}
