// The part of KERNEL32 that UNFLAGN uses: types, constants, records and
// prototypes, declared here so that nothing else of a Windows SDK is needed.
// Every function is __stdcall and imported from KERNEL32.dll.
#ifndef UNFLAG_KERNEL32_H
#define UNFLAG_KERNEL32_H

#include <cstdint>

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef uint16_t WORD;
typedef uint16_t WCHAR;
typedef void *HANDLE;

#define WINAPI __stdcall
#define KERNEL32 extern "C" __declspec(dllimport)

// A failed CreateFileA or FindFirstFileA gives this value, not null, so a null test would take the
// failure for a handle.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
// All bits are set: compare with it before testing an attribute bit, or a failed query looks like
// a hidden system directory.
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

enum : DWORD {
    GENERIC_READ = 0x80000000,
    FILE_SHARE_READ = 1,
    FILE_SHARE_WRITE = 2,
    OPEN_EXISTING = 3,

    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_SYSTEM = 0x04,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,

    STD_OUTPUT_HANDLE = (DWORD)-11,
    STD_ERROR_HANDLE = (DWORD)-12,

    FILE_TYPE_CHAR = 2,
    TIME_ZONE_ID_DAYLIGHT = 2,
};

// Counts the closing zero, so 259 characters fit; it also fixes the size of cFileName and with it
// the find record's layout.
enum { MAX_PATH = 260 };

// One 64-bit count of 100 ns units in halves aligned to 4 bytes; join them by shifting, as
// pack_time does, not through a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void *lpSecurityDescriptor;
    BOOL bInheritHandle;
};

// FindFirstFileA fills the whole record, 318 bytes of fields padded to 320, so the fields that
// nothing here reads must stay too.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay;
    WORD wHour, wMinute, wSecond, wMilliseconds;
};

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};

// Files.
KERNEL32 DWORD WINAPI GetFileAttributesA(const char *name);
KERNEL32 HANDLE WINAPI CreateFileA(const char *name, DWORD access, DWORD share,
                                   SECURITY_ATTRIBUTES *sa, DWORD disposition,
                                   DWORD flags_and_attributes, HANDLE tmpl);
KERNEL32 BOOL WINAPI ReadFile(HANDLE h, void *buf, DWORD n, DWORD *got, void *overlapped);
KERNEL32 BOOL WINAPI WriteFile(HANDLE h, const void *buf, DWORD n, DWORD *put, void *overlapped);
KERNEL32 BOOL WINAPI CloseHandle(HANDLE h);
KERNEL32 BOOL WINAPI GetFileTime(HANDLE h, FILETIME *creation, FILETIME *access,
                                 FILETIME *write);
KERNEL32 DWORD WINAPI GetFileType(HANDLE h);
KERNEL32 BOOL WINAPI DeleteFileA(const char *name);
KERNEL32 HANDLE WINAPI FindFirstFileA(const char *pattern, WIN32_FIND_DATAA *d);
KERNEL32 BOOL WINAPI FindNextFileA(HANDLE h, WIN32_FIND_DATAA *d);
KERNEL32 BOOL WINAPI FindClose(HANDLE h);
KERNEL32 DWORD WINAPI GetLastError();

// Time.
KERNEL32 BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *utc, FILETIME *local);
// The date comes before the time and both are WORD pointers, so swapped arguments compile and give
// a wrong stamp.
KERNEL32 BOOL WINAPI FileTimeToDosDateTime(const FILETIME *ft, WORD *date, WORD *time);
KERNEL32 DWORD WINAPI GetTimeZoneInformation(TIME_ZONE_INFORMATION *tz);

// Process.
KERNEL32 HANDLE WINAPI GetStdHandle(DWORD which);
KERNEL32 char *WINAPI GetCommandLineA();
KERNEL32 DWORD WINAPI GetModuleFileNameA(HANDLE module, char *buf, DWORD size);
// Gives the length without the zero when the value fits, else the size needed with it, so only a
// result below size means a complete value; 0 can mean unset or empty.
KERNEL32 DWORD WINAPI GetEnvironmentVariableA(const char *name, char *buf, DWORD size);
KERNEL32 __attribute__((noreturn)) void WINAPI ExitProcess(unsigned status);

#endif
