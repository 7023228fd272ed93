// The POSIX process entry of unflag2, the OS/2 program linked with the
// DOSCALLS on POSIX: it hands the program what OS/2 hands it at start.
#include "runners/os2/os2linux.h"
#include "runners/os2/start_blocks.h"
#include "platform/os2/start.h"

int main(int argc, char **argv)
{
    if (const char *what = stop_on_signals("unflag2", nullptr))
        cannot_start("unflag2", what);
    if (const char *what = make_start_blocks(argv[0], argv + 1, argc - 1))
        cannot_start("unflag2", what);
    os2linux_set_module("/proc/self/exe");
    if (const char *what = give_module_a_drive("/proc/self/exe"))
        cannot_start("unflag2", what);
    entry_point(os2linux_module, 0, env_block, cmd_block);
}
