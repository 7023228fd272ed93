// The DOS start-up after start.S: memory and environment checks, the
// argument vector from the program's path and its command tail, the run.
#include "platform/args.h"
#include "platform/start.h"
#include "platform/dos/dos.h"

static const char abnormal[] = "Abnormal program termination\r\n";

// Called from start.S before the static data is zeroed: touches none.
extern "C" [[noreturn]] void dos_no_memory()
{
    startup_failure(abnormal, 3);
}

enum { tail_max = 127, path_size = 128 };

static char path[path_size];
static char tail[tail_max];
static char texts[tail_max + 1];
static char *vec[1 + (tail_max / 2 + 1) + 1];  // path, arg_room(tail_max), nullptr

// DOS 3 and later put a word count and the program's full path behind the
// environment's closing empty string; DOS 2 puts nothing there.  The
// version call has no failure: every DOS answers it, DOS 1 with AL = 0.
static void take_path(uint16_t env, uint16_t end)
{
    dos_regs r = {0x3000, 0, 0, 0};
    dos_call(&r);
    if (env == 0 || (r.ax & 0xFF) < 3)
        return;
    uint16_t at = (uint16_t)(end + 3);
    for (uint16_t n = 0; n < path_size - 1 && far_byte(env, at) != 0; n++, at++)
        path[n] = (char)far_byte(env, at);
}

extern "C" [[noreturn]] void dos_startup()
{
    uint16_t env = env_segment();
    uint16_t end = env ? env_end(env) : 0;
    if (end >= env_limit)
        startup_failure(abnormal, 3);
    take_path(env, end);

    uint16_t psp = dos_segment();
    tint count = far_byte(psp, psp_tail), len = 0;
    for (; len < count && len < tail_max; len++) {
        char c = (char)far_byte(psp, (uint16_t)(psp_tail + 1 + len));
        if (c == '\r')
            break;
        tail[len] = c;
    }
    tint room = (tint)(sizeof vec / sizeof *vec - 2);
    tint argc = cut_arguments(tail, len, &dos_arg_rules, texts, vec + 1, room);
    if (argc < 0)
        startup_failure(abnormal, 3);
    run_program(path, argc, vec);
}
