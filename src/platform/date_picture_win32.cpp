// Month and weekday names from the user's locale (GetLocaleInfoEx).
#include "platform/date_picture.h"

#include "platform/windows_api.h"

namespace tavzip {

namespace {

std::string LocaleText(LCTYPE item) {
    wchar_t text[128] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, 128);
    return length > 1 ? Utf8Of(text, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

std::string LocaleMonthName(int month) {
    if (month < 1 || month > 12) return {};
    return LocaleText(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month - 1));
}

std::string LocaleWeekdayName(int weekday) {
    if (weekday < 0 || weekday > 6) return {};
    // The locale's list starts with Monday (LOCALE_SDAYNAME1).
    return LocaleText(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + (weekday + 6) % 7));
}

}  // namespace tavzip
