// Month and weekday names from the C library's locale data (nl_langinfo)
// of the locale the environment names.
#include "platform/date_picture.h"

#include <langinfo.h>
#include <locale.h>

namespace tavzip {

namespace {

constexpr const char* kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kEnglishDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Looks an item up in the locale the environment names.
std::string LocaleItem(nl_item item, const char* fallback) {
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return fallback;
    const char* text = nl_langinfo_l(item, loc);
    std::string result = (text != nullptr && *text != '\0') ? text : fallback;
    freelocale(loc);
    return result;
}

}  // namespace

std::string LocaleMonthName(int month) {
    if (month < 1 || month > 12) return {};
    return LocaleItem(static_cast<nl_item>(MON_1 + month - 1), kEnglishMonths[month - 1]);
}

std::string LocaleWeekdayName(int weekday) {
    if (weekday < 0 || weekday > 6) return {};
    return LocaleItem(static_cast<nl_item>(DAY_1 + weekday), kEnglishDays[weekday]);
}

}  // namespace tavzip
