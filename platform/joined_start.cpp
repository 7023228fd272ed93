// The start-up of the systems whose argument text may run to 32 KB and
// whose quotes join text (OS/2, Windows): the vector in static buffers,
// and the run time's three messages when they do not suffice.
#include "platform/args.h"
#include "platform/start.h"
#include "platform/text.h"

enum { cmd_max = 32 * 1024 };
enum { vec_size = cmd_max / 2 + 1 + 2 };    // arg_room(cmd_max), entry 0, end

static const char no_copy[] = "\r\nNo space for copy of command line\r\n";
static const char no_vector[] = "\r\nNo space for command line argument vector\r\n";
static const char no_path[] = "\r\nNo space for command line argument\r\n";

static char arg_copy[cmd_max + 1];
static char *vec[vec_size];

void run_joined(const char *text, char *path)
{
    size_t len = text_length(text);
    if (len > cmd_max)
        startup_failure(no_copy, 1);
    tint argc = cut_arguments(text, (tint)len, &joined_arg_rules, arg_copy, vec + 1,
                              vec_size - 2);
    if (argc < 0)
        startup_failure(no_vector, 1);
    if (!path)
        startup_failure(no_path, 1);
    run_program(path, argc, vec);
}
