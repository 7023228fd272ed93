// The sweeper: the program's own logic, the same on every system.
#ifndef UNFLAG_SWEEP_H
#define UNFLAG_SWEEP_H

#include "platform/platform.h"

struct fido_address {
    tint zone, net, node, point;
};

// Result codes, ordered by gravity; the exit status is the highest met.
enum {
    r_clean = 0,            // every flag found was removed
    r_kept = 1,             // a flag of another line was left in place
    r_not_deleted = 2,      // a flag could not be deleted, or judged
    r_bad_address = 3,      // an AKA line held a malformed address
    r_cannot_open = 4,      // the session flag file cannot be opened
    r_bad_zone = 5,         // the default zone converts to 0
    r_usage = 6             // wrong number of arguments
};

// run driver
void print_usage();
tint convert_number(const char *s);

// session flag lines and addresses
void split_words(char *line, char **first, char **rest);
bool is_aka(const char *word);
tint parse_address(const char *text, fido_address *a);

// outbound flag paths: the path (no extension) of a's flags into the
// 256-byte buf; returns the length the path needs, so the caller can tell
// a path that did not fit (the buffer then holds no usable path).
enum { flag_path_size = 256 };
tint make_flag_path(char *buf, const fido_address *a, tint defzone,
                    const char *binkoutbound);

// The session flag file's stamp, which every flag is measured against.
// known is false when the system could not give the time; path names the
// file in the report of that, which is printed once (reported).  dst
// tells how every stamp of the run is read: with daylight saving or not.
struct session_stamp {
    const char *path;
    packed_time time;
    bool known, reported;
    bool dst;
};

// age test and removal
tint check_busy_flag(const fido_address *a, tint defzone,
                     session_stamp *session, tint difftime,
                     const char *binkoutbound, const char *ext);

// local time: stamps as seconds, the daylight-saving rule
// Seconds since 1970 of a local stamp, an hour less in daylight time when
// dst is on.
int64_t packed_time_seconds(packed_time t, bool dst);
int64_t packed_time_difference(packed_time first, packed_time second, bool dst);
// The daylight-saving switch from TZ: 1 on, 0 off, -1 when TZ is absent
// or not well-formed (the system's default then applies).
int tz_dst_rule(const char *tz);
bool in_daylight_time(int year, int month, int day, int hour);

#endif
