// Local time stamps as seconds, and the daylight-saving rule that TZ
// switches on or off.
#include "sweep/sweep.h"

static bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// TZ is well-formed as three letters, then a sign or digit, with a digit
// in the fourth or fifth place.  The switch is on when three letters stand
// somewhere behind the fourth character (the daylight zone's name).
int tz_dst_rule(const char *tz)
{
    if (!tz)
        return -1;
    size_t n = text_length(tz);
    if (n < 4 || !is_letter(tz[0]) || !is_letter(tz[1]) || !is_letter(tz[2]))
        return -1;
    if (tz[3] != '+' && tz[3] != '-' && !is_digit(tz[3]))
        return -1;
    if (!is_digit(tz[3]) && !is_digit(tz[4]))
        return -1;
    for (const char *p = tz + 4; *p; p++)
        if (is_letter(*p))
            return is_letter(p[1]) && is_letter(p[2]);
    return 0;
}

static bool is_leap(int32_t year)
{
    return year % 4 == 0;       // the packed range 1980-2107 knows no other rule
}

static int month_days(int32_t year, int month)
{
    static const unsigned char days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Months outside 1-12 (0, 13-15) count as January and December; day, hour,
// minute and second fields count by their values, so a day of 0 is the
// last day of the month before and an hour of 24 or more runs into the next
// day.  No field can index outside a table.
static int clamp_month(int month)
{
    return month < 1 ? 1 : month > 12 ? 12 : month;
}

// Days from 1 January 1970 to the given date.
static int32_t day_number(int32_t year, int month, int day)
{
    int32_t n = (year - 1970) * 365 + (year - 1) / 4 - 1969 / 4;
    for (int m = 1; m < month; m++)
        n += month_days(year, m);
    return n + day - 1;
}

static int weekday(int32_t days)   // 0 is Sunday; 1 January 1970 a Thursday
{
    return (int)((days + 4) % 7);
}

bool in_daylight_time(int year, int month, int day, int hour)
{
    month = clamp_month(month);
    if (month >= 5 && month <= 9)
        return true;
    if (month == 4) {
        int sunday;
        if (year >= 1987) {     // first Sunday of April
            int w = weekday(day_number(year, 4, 1));
            sunday = 1 + (7 - w) % 7;
        } else {                // last Sunday of April
            sunday = 30 - weekday(day_number(year, 4, 30));
        }
        return day > sunday || (day == sunday && hour >= 2);
    }
    if (month == 10) {
        int sunday = 31 - weekday(day_number(year, 10, 31));
        return day < sunday || (day == sunday && hour < 2);
    }
    return false;
}

int64_t packed_time_seconds(packed_time t, bool dst)
{
    int second = (int)(t & 0x1F) * 2;
    int minute = (int)(t >> 5 & 0x3F);
    int hour = (int)(t >> 11 & 0x1F);
    int day = (int)(t >> 16 & 0x1F);
    int month = clamp_month((int)(t >> 21 & 0x0F));
    int32_t year = 1980 + (int32_t)(t >> 25 & 0x7F);
    int64_t s = (int64_t)day_number(year, month, day) * 86400
              + (int32_t)hour * 3600 + minute * 60 + second;
    if (dst && in_daylight_time(year, month, day, hour))
        s -= 3600;
    return s;
}

int64_t packed_time_difference(packed_time first, packed_time second, bool dst)
{
    return packed_time_seconds(first, dst) - packed_time_seconds(second, dst);
}
