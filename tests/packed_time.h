// A packed_time from its calendar fields, for every test that states a
// time stamp (seconds even: the packed form counts in 2-second units).
#ifndef UNFLAG_TESTS_PACKED_TIME_H
#define UNFLAG_TESTS_PACKED_TIME_H

#include "platform/types.h"

inline packed_time pack(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return (packed_time)(y - 1980) << 25 | (packed_time)mo << 21 | (packed_time)d << 16 |
           (packed_time)h << 11 | (packed_time)mi << 5 | (packed_time)(s / 2);
}

#endif
