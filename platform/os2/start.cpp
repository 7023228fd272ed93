// The start-up of UNFLAG2: the argument vector from the module name and
// the command-line block, the environment for TZ, then the program.
#include "platform/text.h"
#include "platform/start.h"
#include "platform/os2/start.h"

static char prog_path[CCHMAXPATH];

extern "C" ULONG APIENTRY entry_point(HMODULE hmod, ULONG, PCSZ env, PCSZ cmdline)
{
    os2_keep_environment(env);
    const char *text = cmdline + text_length(cmdline);    // the name as invoked
    bool named = DosQueryModuleName(hmod, sizeof prog_path, prog_path) == NO_ERROR;
    run_joined(text + 1, named ? prog_path : nullptr);
}
