// The start-up of UNFLAG2: the argument vector from the module name and
// the command-line block, the environment for TZ, then the program.
#include "../args.h"
#include "../sys.h"
#include "startup.h"

// The longest argument text that the vector is built for.
enum { cmd_max = 32 * 1024 };
enum { vec_size = cmd_max / 2 + 1 + 2 };    // arg_room(cmd_max), entry 0, end

static const char no_copy[] = "\r\nNo space for copy of command line\r\n";
static const char no_vector[] = "\r\nNo space for command line argument vector\r\n";
static const char no_path[] = "\r\nNo space for command line argument\r\n";

static char prog_path[CCHMAXPATH];
static char arg_copy[cmd_max + 1];
static char *vec[vec_size];
static const char *env_block;

const char *sys_getenv(const char *name)
{
    for (const char *s = env_block; s && *s;) {
        const char *n = name;
        while (*n && *s == *n)
            s++, n++;
        if (!*n && *s == '=')
            return s + 1;
        while (*s)
            s++;
        s++;
    }
    return nullptr;
}

extern "C" ULONG APIENTRY os2_entry(HMODULE hmod, ULONG, PCSZ env, PCSZ cmdline)
{
    env_block = env;
    const char *text = cmdline;
    while (*text)               // the program name as invoked
        text++;
    text++;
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
    if (DosQueryModuleName(hmod, sizeof prog_path, prog_path) != NO_ERROR)
        startup_failure(no_path, 1);
    vec[0] = prog_path;
    vec[argc + 1] = nullptr;
    run_program(argc + 1, vec);
}
