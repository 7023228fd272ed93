// FEEDPIPE PIPE FILE COUNT MARKER: makes the named pipe PIPE
// (\\.\pipe\NAME) and creates MARKER once it is there; then it gives the
// first COUNT bytes (decimal, at most 4096) of FILE to the one program that
// opens the pipe for reading, waits until that program has read them and
// closes the pipe, so that its next read fails (ERROR_BROKEN_PIPE): a read
// error after some bytes arrived, which wine gives for no disk file (its
// LockFile does not stop another program's reads).  Exit status: 0, or 125
// when the pipe, FILE or MARKER cannot be made or read.  Its own entry
// point and KERNEL32 alone, like UNFLAGN.EXE.

#include "tests/windows/helper.h"

// The rest of KERNEL32 that this helper needs.
enum : DWORD {
    PIPE_ACCESS_OUTBOUND = 2,
    ERROR_PIPE_CONNECTED = 535,
};

KERNEL32 HANDLE WINAPI CreateNamedPipeA(const char *name, DWORD open_mode, DWORD pipe_mode,
                                        DWORD instances, DWORD out_size, DWORD in_size,
                                        DWORD timeout, SECURITY_ATTRIBUTES *sa);
KERNEL32 BOOL WINAPI ConnectNamedPipe(HANDLE h, void *overlapped);
KERNEL32 BOOL WINAPI FlushFileBuffers(HANDLE h);

static char data[4096];

extern "C" void entry_point()
{
    char *p = words_behind_name();
    char *pipe = next_word(&p), *file = next_word(&p), *count = next_word(&p);
    char *marker = next_word(&p);
    DWORD n = 0;
    for (; *count >= '0' && *count <= '9'; count++)
        n = n * 10 + (DWORD)(*count - '0');
    DWORD got = 0;
    HANDLE f = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (n > sizeof data || f == INVALID_HANDLE_VALUE || !ReadFile(f, data, n, &got, nullptr) ||
        got != n)
        ExitProcess(125);
    CloseHandle(f);
    HANDLE h = CreateNamedPipeA(pipe, PIPE_ACCESS_OUTBOUND, 0, 1, sizeof data, sizeof data, 0,
                                nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    make_marker(marker);
    if (!ConnectNamedPipe(h, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
        ExitProcess(125);
    DWORD put = 0;
    if (!WriteFile(h, data, n, &put, nullptr) || put != n)
        ExitProcess(125);
    FlushFileBuffers(h);        // back once the reader has taken every byte
    CloseHandle(h);
    ExitProcess(0);
}
