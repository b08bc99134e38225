// Message dates: the date-time value of a message (days since 30 Dec 1899,
// the fraction being the time of day, 0 meaning "not set") and the RFC 822
// form of the Date header, "Tue, 7 Dec 2004 09:05:03 +1030".
//
// The zone written is always the local offset in effect when the header is
// built, taken from the host's time-zone bias (UTC = local + bias).
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace tavzip {

using TDateTime = double;

TDateTime EncodeDateTime(const TLocalDateTime& t);
// The broken-down form, day of the week included.
TLocalDateTime DecodeDateTime(TDateTime value);

// Offset of local time from UTC in minutes (east positive). Raises
// EIdFailedToRetreiveTimeZoneInfo when the host reports no valid zone.
int32_t LocalZoneOffset();
// "+hhmm" / "-hhmm"; "+" for zero and east of UTC.
std::string FormatZone(int32_t offsetMinutes);
std::string FormatMessageDate(const TLocalDateTime& t, int32_t zoneOffsetMinutes);
// With the local zone in effect now.
std::string FormatMessageDate(TDateTime value);

}  // namespace tavzip
