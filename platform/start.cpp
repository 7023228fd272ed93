// The start-up's common part, as a C run time's start file: the only
// caller of the program, and the report of a start that cannot reach it.
#include "platform/console.h"
#include "platform/start.h"
#include "platform/system.h"
#include "platform/text.h"

void run_program(char *path, tint argc, char **vec)
{
    vec[0] = path;
    vec[argc + 1] = nullptr;
    console_open();
    tint status = unflag_main((tint)(argc + 1), vec);
    console_flush();
    sys_exit(status);
}

void startup_failure(const char *msg, tint status)
{
    sys_write(stderr_stream, msg, (tint)text_length(msg));
    sys_exit(status);
}
