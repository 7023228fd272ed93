// Cutting a command line into arguments and running the program.
#ifndef UNFLAG_ARGS_H
#define UNFLAG_ARGS_H

#include "types.h"

// How a system's start-up cuts quotes.  DOS ends an argument at a quote
// that is glued to other text and drops an empty pair of quotes; OS/2 and
// Windows join such text into one argument and keep "" as an empty one.
struct arg_rules {
    bool split_at_quotes;
    bool keep_empty_quotes;
};
extern const arg_rules dos_arg_rules;
extern const arg_rules joined_arg_rules;

// Cuts the first len characters of text into arguments.  Their texts go to
// out, which needs len + 1 bytes; pointers to them go to vec, which has
// room for room entries.  Returns the number of arguments, or -1 when vec
// is too small.
tint cut_arguments(const char *text, tint len, const arg_rules *r,
                   char *out, char **vec, tint room);

// Room that vec needs for a text of len characters.
inline tint arg_room(tint len)
{
    return (tint)(len / 2 + 1);
}

// Runs the program on the vector (vec[argc] is nullptr) and ends the
// process with its status, standard output written out first.
[[noreturn]] void run_program(tint argc, char **vec);

// The start-up of OS/2 and Windows: cuts text by the joined rules and runs
// the program with path as entry 0; path is nullptr when the system could
// not give it.
[[noreturn]] void run_joined(const char *text, char *path);

// A start-up failure: msg to standard error, the process ends with status.
[[noreturn]] void startup_failure(const char *msg, tint status);

#endif
