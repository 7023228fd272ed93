// Command-line cutting, one routine for every system; the differences
// between them are the two rules of arg_rules.
#include "platform/args.h"

const arg_rules dos_arg_rules = {true, false};
const arg_rules joined_arg_rules = {false, true};

// The DOS start-up cuts its tail at the closing carriage return, so only
// spaces and tabs are left to separate.
static bool is_separator(char c)
{
    return c == ' ' || c == '\t';
}

tint cut_arguments(const char *text, tint len, const arg_rules *r,
                   char *out, char **vec, tint room)
{
    tint i = 0, w = 0, count = 0;
    for (;;) {
        while (i < len && is_separator(text[i]))
            i++;
        if (i >= len)
            break;
        tint start = w;
        bool quoted = false, any = false;
        while (i < len) {
            char c = text[i];
            if (c == '\\' && i + 1 < len && text[i + 1] == '"') {
                out[w++] = '"';     // a literal quote, no section change
                i += 2;
                any = true;
            } else if (c == '"' && r->split_at_quotes) {
                if (quoted) {       // closing quote ends the argument
                    i++;
                    break;
                }
                if (any)            // text before a quote is an argument
                    break;
                quoted = true;
                i++;
            } else if (c == '"') {
                quoted = !quoted;
                i++;
                any = true;
            } else if (!quoted && is_separator(c)) {
                break;
            } else {
                out[w++] = c;
                i++;
                any = true;
            }
        }
        if (w == start && !(any && r->keep_empty_quotes))
            continue;
        if (count == room)
            return -1;
        out[w++] = 0;
        vec[count++] = out + start;
    }
    return count;
}
