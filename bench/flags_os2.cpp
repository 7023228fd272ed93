// BASE2 LIST: the OS/2 program that looks up and deletes every path of
// the file LIST (one path a line) with the system's own calls, DosFindFirst
// (attribute 0, FIL_STANDARD), DosFindClose and DosDelete, and nothing
// else.  Built and bound as UNFLAG2.EXE is, into bench/os2/BASE2.EXE of
// the build, and started the same way on the LX loader, it is the
// baseline of what UNFLAG2.EXE adds to the system's cost of a flag.
// Exit status: 0 when every path was found and deleted, 1 otherwise, 125
// when LIST cannot be read whole.
#include "bench/os2_flag.h"

enum { list_room = 1 << 20 };
static char list[list_room + 1];

// The whole file into list, closed by a NUL; its length, or -1.
static long read_list(const char *name)
{
    HFILE f;
    ULONG action;
    if (DosOpen(name, &f, &action, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return -1;
    ULONG len = 0, got = 1;
    while (got > 0 && len < list_room) {
        if (DosRead(f, list + len, list_room - len, &got) != NO_ERROR) {
            DosClose(f);
            return -1;
        }
        len += got;
    }
    DosClose(f);
    if (len == list_room)
        return -1;
    list[len] = 0;
    return (long)len;
}

extern "C" [[noreturn]] ULONG APIENTRY entry_point(HMODULE, ULONG, PCSZ, PCSZ cmdline)
{
    const char *arg = cmdline;
    while (*arg)                // the name as invoked
        arg++;
    arg++;
    while (*arg == ' ' || *arg == '\t')
        arg++;
    char name[CCHMAXPATH];
    ULONG n = 0;
    while (arg[n] && arg[n] != ' ' && arg[n] != '\t' && n < sizeof name - 1) {
        name[n] = arg[n];
        n++;
    }
    name[n] = 0;
    long len = n ? read_list(name) : -1;
    if (len < 0)
        DosExit(EXIT_PROCESS, 125);

    bool missed = false;
    for (char *line = list; *line;) {
        char *end = line;
        while (*end && *end != '\r' && *end != '\n')
            end++;
        char *next = end;
        while (*next == '\r' || *next == '\n')
            next++;
        *end = 0;
        if (end > line && !find_and_delete(line))
            missed = true;
        line = next;
    }
    DosExit(EXIT_PROCESS, missed ? 1 : 0);
}
