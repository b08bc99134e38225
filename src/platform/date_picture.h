// The host's side of date pictures (formats/date_picture.h): the month and
// weekday names the pictures' n and w letters show, as the host's locale
// gives them.
#pragma once

#include <string>

namespace tavzip {

// The full name of month 1..12 as the host's locale (LC_TIME, else LC_ALL,
// LANG) gives it; the English name when the locale cannot be loaded.
std::string LocaleMonthName(int month);
// The full weekday name, 0 = Sunday .. 6 = Saturday.
std::string LocaleWeekdayName(int weekday);

}  // namespace tavzip
