// Clock and time zone of the host: the local date and time, the local offset
// from UTC, sleeping, and the MS-DOS packed date and time used in zip records.
#pragma once

#include <cstdint>
#include <ctime>

namespace tavzip {

// A broken-down local date and time.
struct TLocalDateTime {
    int year = 1980;    // full year, e.g. 2026
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int hour = 0;       // 0..23
    int minute = 0;     // 0..59
    int second = 0;     // 0..59
    int millisecond = 0;
    int dayOfWeek = 0;  // 0 = Sunday .. 6 = Saturday
};

// The present moment in local time.
TLocalDateTime Now();
// The local time of a host time stamp.
TLocalDateTime LocalTimeOf(std::time_t moment);

// The host's time-zone information at the present moment, in the Windows
// sense: Bias is UTC minus local time in minutes (so UTC+10 gives -600);
// DaylightInEffect tells whether the daylight bias applies now. Valid is false
// when the host cannot tell.
struct TTimeZoneInfo {
    bool Valid = false;
    int32_t Bias = 0;
    bool DaylightInEffect = false;
};
TTimeZoneInfo LocalTimeZone();

// Local offset from UTC in minutes at the present moment (UTC+10 gives +600).
int32_t LocalUtcOffsetMinutes();

// Suspends the calling thread for the given number of milliseconds.
void SleepMilliseconds(uint32_t milliseconds);

// MS-DOS packed date and time: date = (year-1980)<<9 | month<<5 | day,
// time = hour<<11 | minute<<5 | second/2. The combined form is date<<16 | time.
// A moment before 1980 packs as 1980-01-01 00:00:00, one after 2107 as
// 2107-12-31 23:59:58.
uint16_t DosDateOf(const TLocalDateTime& t);
uint16_t DosTimeOf(const TLocalDateTime& t);
int32_t DosDateTimeOf(const TLocalDateTime& t);

}  // namespace tavzip
