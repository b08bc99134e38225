// Header text encoding: RFC 2047 encoded words for header texts holding
// bytes outside printable ASCII, and the choice of the header charset.
//
// EncodeHeaderText copies words that need no encoding and gathers each run
// of neighbouring words that do (with the whitespace between them) into one
// encoded word "=?CHARSET?Q?...?=" or "=?CHARSET?B?...?=". An encoded word
// that would pass 75 characters is continued as "?=" CR LF TAB and a new
// prefix, so a long run becomes several encoded words on folded lines.
//
// The charset follows the system locale's primary language: the Far-East
// languages get their customary charsets with B encoding (Japanese text is
// converted from Shift-JIS to ISO-2022-JP first), every other language
// ISO-8859-1 with Q encoding.
#pragma once

#include <string>

#include "platform/system_locale.h"

namespace tavzip {

enum TTransfer { bit7, bit8, iso2022jp };

struct THeaderCharset {
    TTransfer Transfer = bit8;
    char Encoding = 'B';  // 'B', 'Q' or '8' (8: written as it is)
    std::string CharSet;
};

// The choice for a locale, and for the system locale.
THeaderCharset ChooseHeaderCharset(const TSystemLocale& locale);
THeaderCharset ChooseHeaderCharset();

// specials: bytes that also force encoding (address display names use
// "()<>@,;:\\\".[]"). longWord, when not 0: words longer than that are
// encoded too (folding breaks only at blanks, so only an encoded word can
// break a word too long for a header line).
std::string EncodeHeaderText(const std::string& text, const std::string& specials, char encoding,
                             TTransfer transfer, const std::string& charSet, size_t longWord = 0);

// Shift-JIS to ISO-2022-JP: double-byte characters and half-width katakana
// (as full-width forms, a following sound mark combined where possible)
// between ESC $ B and ESC ( B; ASCII unchanged; unmappable bytes dropped.
std::string ToIso2022Jp(const std::string& text);

}  // namespace tavzip
