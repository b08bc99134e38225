/*
 * Converts between broken-down civil dates and day-count date-time values, and formats the RFC 822
 * Date header text. Both directions go through DaysFromCivil and CivilFromDays, shifted by
 * kDateTimeEpoch. FormatMessageDate(TDateTime) decodes the value and appends the host's current
 * zone offset; its day name is recomputed from the date.
 */
#include "mail/message_date.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mail/errors.h"

namespace tavzip {

namespace {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the counted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// 30 Dec 1899, day 0 of the date-time values, counted from 1970-01-01.
constexpr int64_t kDateTimeEpoch = -25569;

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

TDateTime EncodeDateTime(const TLocalDateTime& t) {
    // 30 Dec 1899 gives DaysFromCivil = -25569, so days is 0, and 12:00 adds a fraction of 0.5.
    const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) - kDateTimeEpoch;
    const double fraction = (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) / 86400000.0;
    return static_cast<double>(days) + fraction;
}

TLocalDateTime DecodeDateTime(TDateTime value) {
    // Whole milliseconds, rounded, so that 09:05:03 does not come back as 09:05:02.999.
    const double totalMs = std::round(value * 86400000.0);
    // floor keeps the time of day positive before day 0: -0.25 gives day -1 and ms 64800000, which
    // is 18:00.
    int64_t days = static_cast<int64_t>(std::floor(totalMs / 86400000.0));
    int64_t ms = static_cast<int64_t>(totalMs - static_cast<double>(days) * 86400000.0);
    TLocalDateTime t;
    CivilFromDays(days + kDateTimeEpoch, t.year, t.month, t.day);
    t.hour = static_cast<int>(ms / 3600000);
    ms %= 3600000;
    t.minute = static_cast<int>(ms / 60000);
    ms %= 60000;
    t.second = static_cast<int>(ms / 1000);
    t.millisecond = static_cast<int>(ms % 1000);
    const int64_t unixDays = days + kDateTimeEpoch;  // 1970-01-01 was a Thursday
    // The +7 corrects C++'s negative remainder: day 0 gives unixDays -25569, remainder -5, and (-5
    // + 7 + 4) % 7 = 6, Sat.
    t.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);
    return t;
}

int32_t LocalZoneOffset() {
    const TTimeZoneInfo zone = LocalTimeZone();
    if (!zone.Valid) throw EIdFailedToRetreiveTimeZoneInfo();
    // The host's bias already includes the daylight or standard adjustment
    // in effect now.
    return -zone.Bias;
}

std::string FormatZone(int32_t offsetMinutes) {
    const int32_t magnitude = std::abs(offsetMinutes);
    char text[16];
    // 630 gives hours 630 / 60 = 10 and minutes 30, so "+1030"; -300 gives "-0500".
    std::snprintf(text, sizeof text, "%c%02d%02d", offsetMinutes >= 0 ? '+' : '-',
                  static_cast<int>(magnitude / 60 % 100), static_cast<int>(magnitude % 60));
    return text;
}

std::string FormatMessageDate(const TLocalDateTime& t, int32_t zoneOffsetMinutes) {
    // Day of the week from the date itself, so that any date is named right.
    const int64_t unixDays = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    const int dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);
    // A month outside 1..12 is written as Jan, which keeps the name index in range.
    const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %s", kDayNames[dayOfWeek], t.day,
                  kMonthNames[month - 1], t.year, t.hour, t.minute, t.second, FormatZone(zoneOffsetMinutes).c_str());
    return text;
}

std::string FormatMessageDate(TDateTime value) {
    return FormatMessageDate(DecodeDateTime(value), LocalZoneOffset());
}

}  // namespace tavzip
