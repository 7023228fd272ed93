#include "runners/os2/start_blocks.h"
#include "runners/os2/os2linux.h"

#include <cerrno>
#include <csignal>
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

// Whether drive letter d is one that OS2LINUX_DRIVE_d gives.
static bool drive_given(char d)
{
    char var[] = "OS2LINUX_DRIVE_?";
    var[sizeof var - 2] = d;
    const char *given = getenv(var);
    return given && *given;
}

const char *give_module_a_drive(const char *file)
{
    static char why[PATH_MAX + 64];
    static char name[PATH_MAX + 4];
    os2linux_trace_on(false);       // the start's own calls, not the program's
    APIRET rc = DosQueryModuleName(os2linux_module, CCHMAXPATH, name);
    if (rc == ERROR_BAD_LENGTH)
        rc = DosQueryModuleName(os2linux_module, sizeof name, name);
    os2linux_trace_on(true);
    // On a drive given, the path is the program's own to answer, too long
    // or not; on C: as the Linux root, a folder too deep for OS/2 gets a
    // drive of its own, as one on no drive does.
    if (rc == NO_ERROR && (strlen(name) < CCHMAXPATH || drive_given(name[0])))
        return nullptr;
    if (rc != NO_ERROR && rc != ERROR_PATH_NOT_FOUND) {
        snprintf(why, sizeof why, "the file has no OS/2 path (error %u)", (unsigned)rc);
        return why;
    }
    char folder[PATH_MAX];
    if (!realpath(file, folder)) {
        snprintf(why, sizeof why, "the folder of the file cannot be found: %s", strerror(errno));
        return why;
    }
    *strrchr(folder, '/') = 0;
    char var[] = "OS2LINUX_DRIVE_?";
    char *letter = var + sizeof var - 2;
    for (*letter = 'Z'; *letter > 'C' && drive_given(*letter); --*letter)
        ;
    if (*letter == 'C')
        return "no drive letter is free for the folder of the file";
    os2linux_trace_on(false);
    rc = setenv(var, *folder ? folder : "/", 1) != 0
             ? ERROR_PATH_NOT_FOUND : DosQueryModuleName(os2linux_module, CCHMAXPATH, name);
    os2linux_trace_on(true);
    if (rc != NO_ERROR) {
        snprintf(why, sizeof why, "the file has no OS/2 path on drive %c:", *letter);
        return why;
    }
    return nullptr;
}

// The signals that stop a run from outside (a key, a kill, a closed
// terminal), each with its name.  OS/2 sends a program none of them.
static const struct {
    int sig;
    const char *name;
} stops[] = {
    {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"}, {SIGTERM, "TERM"},
    {SIGUSR1, "USR1"}, {SIGUSR2, "USR2"}, {SIGALRM, "ALRM"},
};
enum { stop_count = sizeof stops / sizeof stops[0] };

static const char *stopped_who;

bool stops_run(int sig)
{
    for (int i = 0; i < stop_count; i++)
        if (stops[i].sig == sig)
            return true;
    return false;
}

void stopped(int sig)
{
    static const char mid[] = ": stopped by SIG";
    const char *name = "?";
    for (int i = 0; i < stop_count; i++)
        if (stops[i].sig == sig)
            name = stops[i].name;
    (void)!write(2, stopped_who, strlen(stopped_who));
    (void)!write(2, mid, sizeof mid - 1);
    (void)!write(2, name, strlen(name));
    (void)!write(2, "\n", 1);
    _exit(125);
}

static void on_stop(int sig)
{
    stopped(sig);
}

const char *stop_on_signals(const char *who, void (*handler)(int, siginfo_t *, void *))
{
    stopped_who = who;
    struct sigaction sa = {};
    if (handler) {
        sa.sa_sigaction = handler;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
        sa.sa_handler = on_stop;
    }
    sigfillset(&sa.sa_mask);
    for (int i = 0; i < stop_count; i++)
        if (sigaction(stops[i].sig, &sa, nullptr) != 0)
            return "the signals that stop a run cannot be caught";
    return nullptr;
}
