// BASEN LIST: looks up and deletes every path of the file LIST (one path a
// line, CR LF or LF) with the system's own calls, FindFirstFileA and
// FindClose, then DeleteFileA, and nothing else.  The baseline that
// UNFLAGN.EXE is measured against under the same wine.  Like UNFLAGN it has
// its own entry point and imports KERNEL32 alone, so that both start alike.
// Exit status: 0 when every path was found and deleted, 1 otherwise, 125
// when the list cannot be read.
#include "platform/windows/command_line.h"
#include "platform/windows/kernel32.h"

// The whole list at once: 2 x 10,000 paths of some 25 bytes fit easily.
static char list[4 << 20];
static WIN32_FIND_DATAA entry;

// The list's name: the command line after the program's name.
static const char *argument(const char *s)
{
    s = skip_program_name(s);
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

static DWORD read_list(const char *name)
{
    HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    DWORD len = 0, got;
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    while (len < sizeof list - 1 &&
           ReadFile(f, list + len, sizeof list - 1 - len, &got, nullptr) && got > 0)
        len += got;
    CloseHandle(f);
    if (len == sizeof list - 1)
        ExitProcess(125);       // too long to be a list of ours
    list[len] = 0;
    return len;
}

extern "C" [[noreturn]] void entry_point()
{
    DWORD len = read_list(argument(GetCommandLineA()));
    unsigned missed = 0;
    char *p = list, *end = list + len;
    while (p < end) {
        char *path = p;
        while (p < end && *p != '\n' && *p != '\r')
            p++;
        while (p < end && (*p == '\n' || *p == '\r'))
            *p++ = 0;
        if (!*path)
            continue;
        HANDLE s = FindFirstFileA(path, &entry);
        if (s == INVALID_HANDLE_VALUE) {
            missed = 1;
            continue;
        }
        FindClose(s);
        if (!DeleteFileA(path))
            missed = 1;
    }
    ExitProcess(missed);
}
