// LAUNCH.EXE FOLDER: the Windows runner's own start of a program under
// wine, so that the runner knows whether the program ran and how it ended.
// FOLDER (a Windows path, the rest of the command line) holds REQUEST,
// four fields each closed by a NUL but the last:
//   the program's file (UTF-8, as Linux names it through drive Z:),
//   the current directory it must start in (UTF-8, likewise),
//   WINEDEBUG for the program, or nothing,
//   the program's whole command line, byte for byte (the ANSI code page).
// It starts the program with our standard handles, waits for its end and
// writes one line to FOLDER\REPORT:
//   "ended XXXXXXXX"  GetExitCodeProcess's value, in hex;
//   "unstarted N"     CreateProcess failed with error N;
//   "folder"          wine did not give us the current directory asked for
//                     (it starts a program in the Windows directory when it
//                     cannot give it the Linux one), so nothing was started.
// Status 0 once the report is written, 125 when there is none: the request
// cannot be read, or the report cannot be written (the runner then says
// so).  Its own entry point and KERNEL32 alone, as the programs it starts.
#include "platform/windows/command_line.h"
#include "runners/windows/process.h"

enum : DWORD { CP_ACP = 0, CP_UTF8 = 65001 };

// The Unicode calls, for names that Linux spells in UTF-8.  The start-up
// record of CreateProcessW differs from ours only in three strings that we
// leave null.
KERNEL32 int WINAPI MultiByteToWideChar(DWORD cp, DWORD flags, const char *s, int n,
                                        WCHAR *w, int wn);
KERNEL32 BOOL WINAPI CreateProcessW(const WCHAR *app, WCHAR *cmdline, SECURITY_ATTRIBUTES *pa,
                                    SECURITY_ATTRIBUTES *ta, BOOL inherit, DWORD flags,
                                    void *env, const WCHAR *dir, STARTUPINFOA *si,
                                    PROCESS_INFORMATION *pi);
KERNEL32 HANDLE WINAPI CreateFileW(const WCHAR *name, DWORD access, DWORD share,
                                   SECURITY_ATTRIBUTES *sa, DWORD disposition,
                                   DWORD flags_and_attributes, HANDLE tmpl);
KERNEL32 DWORD WINAPI GetCurrentDirectoryW(DWORD size, WCHAR *buf);
KERNEL32 BOOL WINAPI SetEnvironmentVariableA(const char *name, const char *value);
KERNEL32 unsigned WINAPI SetErrorMode(unsigned mode);
enum : unsigned { SEM_NOGPFAULTERRORBOX = 2 };

// The longest command line that CreateProcess takes, and room for the
// request's three names beside it.
enum { line_max = 32766, request_max = line_max + 3 * 1024 };
static char request[request_max + 1];
static WCHAR folder[1024], app[1024], dir[1024], here[1024], line[line_max + 1];

// s (n bytes, or up to its NUL for -1) in code page cp as the wide string w
// of room wn; false when it does not fit or is no text of cp.
static bool widen(DWORD cp, const char *s, int n, WCHAR *w, int wn)
{
    int k = n == 0 ? 0 : MultiByteToWideChar(cp, 0, s, n, w, wn - 1);
    if (n != 0 && k <= 0)
        return false;
    w[k] = 0;
    return true;
}

// folder\name as a wide string in w (room 1024).
static void in_folder(const char *name, WCHAR *w)
{
    int i = 0;
    while (folder[i] && i < 1000)
        w[i] = folder[i], i++;
    w[i++] = '\\';
    while (*name)
        w[i++] = (WCHAR)*name++;
    w[i] = 0;
}

static bool same(const WCHAR *a, const WCHAR *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

[[noreturn]] static void report(const char *what, DWORD n, bool with_number)
{
    char text[32];
    int k = 0;
    while (*what)
        text[k++] = *what++;
    if (with_number)
        for (int i = 7; i >= 0; i--)
            text[k++] = "0123456789ABCDEF"[n >> (4 * i) & 0xF];
    text[k++] = '\r';
    text[k++] = '\n';
    WCHAR name[1024];
    in_folder("REPORT", name);
    HANDLE f = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, text, k, &put, nullptr) &&
              put == (DWORD)k;
    ok = f != INVALID_HANDLE_VALUE && CloseHandle(f) && ok;
    ExitProcess(ok ? 0 : 125);
}

extern "C" [[noreturn]] void entry_point()
{
    // The folder: the rest of our command line, quoted by wine when it
    // holds a blank.
    const char *s = skip_program_name(GetCommandLineA());
    while (*s == ' ' || *s == '\t')
        s++;
    int n = 0;
    while (s[n])
        n++;
    if (n >= 2 && s[0] == '"' && s[n - 1] == '"')
        s++, n -= 2;
    if (n == 0 || !widen(CP_ACP, s, n, folder, 1000))
        ExitProcess(125);

    WCHAR name[1024];
    in_folder("REQUEST", name);
    HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(125);
    DWORD len = 0, got = 1;
    while (got && len < request_max)
        if (!ReadFile(f, request + len, request_max - len, &got, nullptr))
            ExitProcess(125);
        else
            len += got;
    CloseHandle(f);
    if (len >= request_max)
        ExitProcess(125);

    // The fields.
    const char *field[4];
    DWORD at = 0;
    for (int i = 0; i < 3; i++) {
        field[i] = request + at;
        while (at < len && request[at])
            at++;
        if (at == len)
            ExitProcess(125);
        at++;
    }
    field[3] = request + at;
    request[len] = 0;
    if (!widen(CP_UTF8, field[0], -1, app, 1024) || !widen(CP_UTF8, field[1], -1, dir, 1024) ||
        !widen(CP_ACP, field[3], (int)(len - at), line, line_max + 1))
        ExitProcess(125);

    DWORD k = GetCurrentDirectoryW(1024, here);
    if (k == 0 || k >= 1024 || !same(here, dir))
        report("folder", 0, false);
    if (*field[2] && !SetEnvironmentVariableA("WINEDEBUG", field[2]))
        ExitProcess(125);

    // A program that faults ends there, with the fault's code as its exit
    // code, as Windows ends one when no debugger is set up: wine would start
    // its debugger, whose report goes to the program's standard output.
    // The program inherits the mode.
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    STARTUPINFOA si = our_handles();
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(app, line, nullptr, nullptr, 1, 0, nullptr, nullptr, &si, &pi))
        report("unstarted ", GetLastError(), true);
    DWORD code = 0;
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(pi.hProcess, &code))
        ExitProcess(125);
    report("ended ", code, true);
}
