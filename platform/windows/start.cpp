// The process entry of UNFLAGN: the argument vector from the module path
// and the command line, then the program.
#include "platform/start.h"
#include "platform/windows/command_line.h"
#include "platform/windows/kernel32.h"

static char prog_path[MAX_PATH];

extern "C" [[noreturn]] void entry_point()
{
    DWORD n = GetModuleFileNameA(nullptr, prog_path, sizeof prog_path);
    bool named = n > 0 && n < sizeof prog_path;    // not failed, not cut short
    run_joined(skip_program_name(GetCommandLineA()), named ? prog_path : nullptr);
}
