// An in-memory system under the common services: files with contents,
// stamps and attributes, call counters, injectable failures and a captured
// standard output.  Compiled once per int width with the unit tests and
// with each fuzz harness.
#ifndef UNFLAG_FAKE_SYS_H
#define UNFLAG_FAKE_SYS_H

#include <csetjmp>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sweep/version.h"
#include "tests/packed_time.h"

namespace fake {

// The name that the core of this width is built with.
extern const char program_name[];

struct file {
    std::string data;
    packed_time time = 0;
    bool untimed = false;       // lookup answers found_untimed
    bool time_fails = false;    // sys_file_time on an open handle fails
    bool hidden = false, system = false, dir = false, read_only = false;
    bool refuse_delete = false;
    bool name_too_long = false; // lookup answers name_too_long
};

struct state {
    std::map<std::string, file> files;

    // injections
    int open_error = 0;             // non-zero: every open fails with it
    int read_error_after = -1;      // reads that succeed before one fails
    std::vector<unsigned> read_blocks; // reads give at most these, in turn (0: as asked)
    bool read_error_at_end = false; // a read at the end of the data fails
    bool long_open_codes = true;
    bool names_8_3 = false;         // names are 8.3, as on DOS
    bool stdout_device = false;
    bool tz_set = false;
    std::string tz;
    bool dst_default = true;

    // counters and what was asked, in order
    std::vector<std::string> events;    // "crit", "open P", "find P", ...
    std::vector<std::string> opens, lookups, deletes;
    std::vector<int> read_sizes;
    int reads_ok = 0;
    int closes = 0;
    int crit_calls = 0;

    // standard output and error as written
    std::string out, err;
    int out_writes = 0;

    // sys_exit: the status, and where it jumps back to (abort when unset)
    int exit_status = -1;
    std::jmp_buf *exit_jump = nullptr;
};

extern state st;

// Fresh state, a console opened on it (device switch as given) and the
// daylight-saving switch on, as at the program's start.
void reset(bool device = false);
file &add(const std::string &path, const std::string &data = "", packed_time t = 0);
bool exists(const std::string &path);
void set_tz(const char *tz);    // nullptr: TZ not set

// What was written to standard output, the buffer written out first.
std::string output();

}

typedef std::vector<std::string> strings;

// The session flag stamped at 12:01:00, and flags a few seconds off it.
const packed_time session = pack(2000, 1, 10, 12, 1, 0);
inline packed_time off_session(int seconds)
{
    int s = 60 + seconds;
    return pack(2000, 1, 10, 12, s / 60, s % 60);
}

// The messages about one flag or address, as they reach standard output.
inline std::string kept(const std::string &path, const std::string &addr)
{
    return "Flag " + path + " for " + addr + " created by another line!\r\n";
}

inline std::string cant_delete(const std::string &path, const std::string &addr)
{
    return "Can't delete " + path + " for " + addr + "!\r\n";
}

inline std::string bad_address(const std::string &text)
{
    return "Address " + text + " has illegal format.\r\n";
}

// 16-bit (DOS) or 32-bit int: the value a test expects at this width.
constexpr bool dos_width = UNFLAG_INT_BITS == 16;
template <class T> T by_width(T v16, T v32)
{
    return dos_width ? v16 : v32;
}

// Text as it reaches standard output: each LF as CR LF.
inline std::string crlf(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += '\r';
        r += c;
    }
    return r;
}

// The banner every run prints first, as it reaches standard output.
inline std::string banner()
{
    return crlf(std::string(fake::program_name) +
                " - kill busy flags after crash. Version " UNFLAG_VERSION ", public domain.\n\n");
}

#endif
