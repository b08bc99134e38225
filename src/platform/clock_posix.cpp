// Local time and time zone from the C library's localtime_r.
#include "platform/clock.h"

namespace tavzip {

// Reads the moment through localtime_r and turns the C library's broken-down fields into 1-based
// months and full years, as TLocalDateTime holds them.
TLocalDateTime LocalTimeOf(std::time_t moment) {
    std::tm tm{};
    localtime_r(&moment, &tm);
    TLocalDateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // A leap second gives tm_sec 60; it is clamped to 59, the field's range.
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

TTimeZoneInfo LocalTimeZone() {
    TTimeZoneInfo info;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&now, &tm) == nullptr) return info;
    info.Valid = true;
    // tm_gmtoff is seconds east of UTC, so UTC+10 gives 36000, and -36000 / 60 is the
    // Windows-style bias -600.
    info.Bias = static_cast<int32_t>(-tm.tm_gmtoff / 60);
    info.DaylightInEffect = tm.tm_isdst > 0;
    return info;
}

}  // namespace tavzip
