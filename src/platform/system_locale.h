// The system locale as a Windows-style language identifier: the primary
// language and the sub-language. The host's locale variables (LC_ALL,
// LC_CTYPE, LANG, in that order of precedence) are read once, at the first
// call; "zh_CN" gives Chinese / 2 (simplified), "zh_TW" Chinese / 1,
// "ja_JP" Japanese, "ko_KR" Korean; anything else (also "C" and "POSIX")
// is English / 1.
#pragma once

#include <string>

namespace tavzip {

// Primary language identifiers as Windows numbers them.
constexpr int langChinese = 0x04;
constexpr int langEnglish = 0x09;
constexpr int langJapanese = 0x11;
constexpr int langKorean = 0x12;

struct TSystemLocale {
    int PrimaryLanguage = langEnglish;
    int SubLanguage = 1;
};

// The locale of a locale name such as "zh_CN.UTF-8".
TSystemLocale LocaleOfName(const std::string& name);
// The system locale at start-up.
const TSystemLocale& SystemLocale();

// Puts the locale the host's variables name into force for the whole
// process (collation, character classes, messages), as the window toolkit
// does at start; the "C" locale stays when they name none that loads.
// Console programs call it first thing, so that they sort names as the
// window does.
void UseHostLocale();

}  // namespace tavzip
