// The DOSCALLS functions of 32-bit OS/2 that UNFLAG2 uses, declared the way
// the OS/2 toolkit does.  On OS/2 they come from DOSCALLS.DLL; on Linux
// from the DOSCALLS on POSIX of runners/os2/.
#ifndef UNFLAG_OS2_DOSCALLS_H
#define UNFLAG_OS2_DOSCALLS_H

#include <cstdint>

// OS/2 calls use the _System convention: arguments on the stack right to
// left, the caller pops, which is what the DOSCALLS on POSIX follow too.
#ifdef __OS2__
#define APIENTRY _System
#else
#define APIENTRY
#endif

typedef uint32_t ULONG;         // 32 bits also where long is wider
typedef uint16_t USHORT;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef ULONG APIRET;
typedef ULONG *PULONG;
typedef void *PVOID;
typedef const char *PCSZ;
typedef char *PCHAR;
typedef ULONG LHANDLE;
typedef LHANDLE HFILE;
typedef HFILE *PHFILE;
typedef LHANDLE HDIR;
typedef HDIR *PHDIR;
typedef LHANDLE HMODULE;
typedef struct _EAOP2 *PEAOP2;  // extended attributes: never passed here

// Dates and times of FILESTATUS3 and FILEFINDBUF3, as FAT stores them.
typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;            // years since 1980
} FDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME;

// The toolkit packs its file structures to 2 bytes.
#pragma pack(push, 2)

// Level 1 (FIL_STANDARD) of DosQueryFileInfo.
typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3;

enum { CCHMAXPATH = 260, CCHMAXPATHCOMP = 256 };

// Level 1 (FIL_STANDARD) of DosFindFirst: one entry.
typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset;     // 0 for the last entry
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3;

#pragma pack(pop)

static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "FAT date and time words");
static_assert(sizeof(FILESTATUS3) == 24, "FILESTATUS3 as OS/2 lays it out");
static_assert(sizeof(FILEFINDBUF3) == 286, "FILEFINDBUF3 as OS/2 lays it out");

// Constants, not enums, so that they combine with other ULONG values in one
// expression as they are.

// Information levels.
constexpr ULONG FIL_STANDARD = 1;

// File attributes.
constexpr ULONG FILE_NORMAL = 0x00;

// DosOpen open flags: what to do when the file exists (low nibble)
// and when it does not (high nibble).
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x01;
constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x00;

// DosOpen open mode.
constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;

// DosQueryHType handle types (low byte of the type).
constexpr ULONG HANDTYPE_DEVICE = 1;

// DosFindFirst search handles.
constexpr ULONG HDIR_CREATE = 0xFFFFFFFFu;

// DosExit actions.
constexpr ULONG EXIT_PROCESS = 1;

// The return code of success: the program tells success from failure and
// reports the code of a failure as it is; a name too long is the one
// failure that it tells apart.
constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;

// The entry points of DOSCALLS.DLL that the programs import, by ordinal:
// the LX binder writes the imports from this list, and the LX loader binds
// them.  X(name, ordinal).
#define DOSCALLS_ORDINALS(X) \
    X(DosQueryHType, 224) \
    X(DosExit, 234) \
    X(DosClose, 257) \
    X(DosDelete, 259) \
    X(DosFindClose, 263) \
    X(DosFindFirst, 264) \
    X(DosOpen, 273) \
    X(DosQueryFileInfo, 279) \
    X(DosRead, 281) \
    X(DosWrite, 282) \
    X(DosQueryModuleName, 320)

extern "C" {

APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction,
                        ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
                        ULONG fsOpenMode, PEAOP2 peaop2);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosWrite(HFILE hFile, const void *pBuffer, ULONG cbWrite,
                         PULONG pcbActual);
APIRET APIENTRY DosClose(HFILE hFile);
APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo,
                                 ULONG cbInfoBuf);
APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute,
                             PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                             ULONG ulInfoLevel);
APIRET APIENTRY DosFindClose(HDIR hDir);
APIRET APIENTRY DosDelete(PCSZ pszFile);
APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
[[noreturn]] void APIENTRY DosExit(ULONG action, ULONG result);

}

#endif
