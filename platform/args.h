// Cutting a command line into arguments, one routine for every system.
#ifndef UNFLAG_ARGS_H
#define UNFLAG_ARGS_H

#include "platform/types.h"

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

#endif
