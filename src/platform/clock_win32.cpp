// Local time and time zone from the system's time-zone rules: a moment is
// turned into local time by the rules in force at that moment, as the C
// library does on the other hosts.
#include "platform/clock.h"

#include "platform/windows_api.h"

namespace tavzip {

TLocalDateTime LocalTimeOf(std::time_t moment) {
    // 100-ns intervals since 1601-01-01 UTC.
    const uint64_t ticks = (static_cast<uint64_t>(moment) + 11644473600ULL) * 10000000ULL;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal{}, local{};
    TLocalDateTime t;
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return t;
    t.year = local.wYear;
    t.month = local.wMonth;
    t.day = local.wDay;
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond > 59 ? 59 : local.wSecond;
    t.dayOfWeek = local.wDayOfWeek;
    return t;
}

TTimeZoneInfo LocalTimeZone() {
    TTimeZoneInfo info;
    TIME_ZONE_INFORMATION zone{};
    const DWORD which = GetTimeZoneInformation(&zone);
    if (which == TIME_ZONE_ID_INVALID) return info;
    info.Valid = true;
    info.DaylightInEffect = which == TIME_ZONE_ID_DAYLIGHT;
    info.Bias = zone.Bias + (info.DaylightInEffect ? zone.DaylightBias : zone.StandardBias);
    return info;
}

}  // namespace tavzip
