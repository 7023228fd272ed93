// The Windows command line behind the program's name, as the process entry
// of UNFLAGN reads it.
#ifndef UNFLAG_WINDOWS_COMMAND_LINE_H
#define UNFLAG_WINDOWS_COMMAND_LINE_H

// The program name as it was invoked: a quoted name runs to its closing
// quote, any other to the first space or tab.
static inline const char *skip_program_name(const char *s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    if (*s == '"') {
        s++;
        while (*s && *s != '"')
            s++;
        return *s ? s + 1 : s;
    }
    while (*s && *s != ' ' && *s != '\t')
        s++;
    return s;
}

#endif
