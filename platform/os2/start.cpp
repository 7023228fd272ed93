// The start-up of UNFLAG2: the argument vector from the module name and
// the command-line block, the environment for TZ, then the program.
#include "platform/platform.h"
#include "platform/start.h"
#include "platform/os2/start.h"

static char prog_path[CCHMAXPATH];
static const char *env_block;

const char *env_value(const char *name)
{
    for (const char *s = env_block; s && *s;) {
        const char *n = name;
        while (*n && *s == *n)
            s++, n++;
        if (!*n && *s == '=')
            return s + 1;
        s += text_length(s) + 1;
    }
    return nullptr;
}

extern "C" ULONG APIENTRY os2_entry(HMODULE hmod, ULONG, PCSZ env, PCSZ cmdline)
{
    env_block = env;
    const char *text = cmdline + text_length(cmdline);    // the name as invoked
    bool named = DosQueryModuleName(hmod, sizeof prog_path, prog_path) == NO_ERROR;
    run_joined(text + 1, named ? prog_path : nullptr);
}
