// The start-up's common part: what every system's entry calls once it has
// the program's path and its arguments.
#ifndef UNFLAG_START_H
#define UNFLAG_START_H

#include "platform/types.h"

// Runs the program and ends the process with its status, standard output
// written out first.  vec[1..argc] hold the arguments; vec has room for
// argc + 2 entries, since entry 0 becomes path and entry argc + 1 the
// closing nullptr here, for every system alike.
[[noreturn]] void run_program(char *path, tint argc, char **vec);

// The start-up of OS/2 and Windows: cuts text by the joined rules and runs
// the program with path as entry 0; path is nullptr when the system could
// not give it.
[[noreturn]] void run_joined(const char *text, char *path);

// A start-up failure: msg to standard error, the process ends with status.
[[noreturn]] void startup_failure(const char *msg, tint status);

// The program that the start-up runs, as a C start file runs main: it
// returns the exit status.  The sweeper defines it.
tint unflag_main(tint argc, char **argv);

#endif
