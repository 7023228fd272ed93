// The two blocks that OS/2 hands a program at its start, as both starts of
// the OS/2 program on Linux build them.
#ifndef UNFLAG_OS2LINUX_START_BLOCKS_H
#define UNFLAG_OS2LINUX_START_BLOCKS_H

#include <csignal>

// OS/2 keeps each block within a 64 KB segment.
enum { start_block_size = 64 * 1024 };

// The environment block ("NAME=value" strings, an empty one at the end)
// and the command-line block (the name as invoked, then the argument
// text, each closed by a NUL, and one more NUL).
extern char env_block[start_block_size];
extern char cmd_block[start_block_size];

// Fills both: the argument text is args[0..n-1] joined by single spaces, so
// that a runner can pass a raw OS/2 command line as one argument; the
// environment is the process's own.  nullptr, or what does not fit.
const char *make_start_blocks(const char *name, char **args, int n);

// OS/2 runs a program from a drive, so DosQueryModuleName always has a
// full path to give, one that fits CCHMAXPATH.  A program file that lies on
// none of the drives given, or only on C: as the Linux root in a folder too
// deep for that, gets a drive for its folder: the last letter from Z: down
// that is free.  (One that lies that deep on a drive given by
// OS2LINUX_DRIVE_x keeps its path, so that the program's own answer to it
// can be tried.)  Called once the program's environment block is made, so
// that the drive's variable is not in it; nullptr, or what failed.
const char *give_module_a_drive(const char *file);

// A signal that stops a run from outside (HUP, INT, QUIT, TERM, USR1, USR2,
// ALRM) ends it as the runner's failure: one line on standard error, "WHO:
// stopped by SIGTERM", and status 125, the tree as the program left it.
// stop_on_signals catches them with handler (nullptr: one that calls
// stopped), every signal blocked while it runs; nullptr, or what failed.
const char *stop_on_signals(const char *who, void (*handler)(int, siginfo_t *, void *));
bool stops_run(int sig);
[[noreturn]] void stopped(int sig);

// One line on standard error, "WHO: cannot start: WHAT", and status 125:
// the runner's answer for a program that OS/2 would not start.
[[noreturn]] void cannot_start(const char *who, const char *what);

#endif
