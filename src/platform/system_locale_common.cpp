/*
 * Turns a locale name such as "zh_CN.UTF-8" into a TSystemLocale, which is set only for Chinese,
 * Japanese or Korean, and lets the C library follow the host's locale.
 */
#include "platform/system_locale.h"

#include <clocale>

namespace tavzip {

TSystemLocale LocaleOfName(const std::string& name) {
    TSystemLocale locale;
    // The language ends at the first '_', '.' or '@'. The territory is the two bytes after '_', so
    // "zh_TW.Big5" gives "TW" and sub-language 1.
    const std::string language = name.substr(0, name.find_first_of("_.@"));
    const std::string territory =
        name.find('_') == std::string::npos ? std::string() : name.substr(name.find('_') + 1, 2);
    if (language == "zh") {
        locale.PrimaryLanguage = langChinese;
        // Simplified Chinese (mainland, Singapore) is sub-language 2.
        locale.SubLanguage = (territory == "CN" || territory == "SG") ? 2 : 1;
    } else if (language == "ja") {
        locale.PrimaryLanguage = langJapanese;
    } else if (language == "ko") {
        locale.PrimaryLanguage = langKorean;
    }
    return locale;
}

void UseHostLocale() { std::setlocale(LC_ALL, ""); }

}  // namespace tavzip
