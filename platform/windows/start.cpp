// The process entry of UNFLAGN: the argument vector from the module path
// and the command line, then the program.
#include "../args.h"
#include "kernel32.h"

// The longest command line that Windows passes to a process.
enum { cmd_max = 32767 };
enum { vec_size = cmd_max / 2 + 1 + 2 };    // arg_room(cmd_max), entry 0, end

static const char no_copy[] = "\r\nNo space for copy of command line\r\n";
static const char no_vector[] = "\r\nNo space for command line argument vector\r\n";
static const char no_path[] = "\r\nNo space for command line argument\r\n";

static char prog_path[MAX_PATH];
static char arg_copy[cmd_max + 1];
static char *vec[vec_size];

// The program name as it was invoked: a quoted name runs to its closing
// quote, any other to the first space or tab.
static const char *skip_program_name(const char *s)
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

extern "C" [[noreturn]] void unflagn_start()
{
    const char *text = skip_program_name(GetCommandLineA());
    tint len = 0;
    while (text[len]) {
        if (len == cmd_max)
            startup_failure(no_copy, 1);
        len++;
    }
    tint argc = cut_arguments(text, len, &joined_arg_rules, arg_copy, vec + 1,
                              vec_size - 2);
    if (argc < 0)
        startup_failure(no_vector, 1);
    DWORD n = GetModuleFileNameA(nullptr, prog_path, sizeof prog_path);
    if (n == 0 || n >= sizeof prog_path)    // failed, or cut short
        startup_failure(no_path, 1);
    vec[0] = prog_path;
    vec[argc + 1] = nullptr;
    run_program(argc + 1, vec);
}
