// The system locale from the environment's locale variables.
#include "platform/system_locale.h"

#include <cstdlib>

namespace tavzip {

const TSystemLocale& SystemLocale() {
    static const TSystemLocale locale = [] {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') return LocaleOfName(value);
        }
        return TSystemLocale{};
    }();
    return locale;
}

}  // namespace tavzip
