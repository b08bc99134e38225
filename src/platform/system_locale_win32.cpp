// The system locale as the system's default language identifier.
#include "platform/system_locale.h"

#include "platform/windows_api.h"

namespace tavzip {

const TSystemLocale& SystemLocale() {
    static const TSystemLocale locale = [] {
        const LANGID language = GetSystemDefaultLangID();
        TSystemLocale result;
        result.PrimaryLanguage = PRIMARYLANGID(language);
        result.SubLanguage = SUBLANGID(language);
        return result;
    }();
    return locale;
}

}  // namespace tavzip
