/*
 * Implements ASCII-only letter case, the trimming rules and the one-line cleaning of outside text,
 * each working byte by byte and returning a new string.
 */
#include "platform/text.h"

namespace tavzip {

namespace {
// The cast to unsigned keeps UTF-8 bytes (0x80 and up) from ever counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiUpper(c);
    return r;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string TrimChars(std::string_view s, std::string_view blanks) {
    const size_t first = s.find_first_not_of(blanks);
    // When s is empty or every byte is in blanks, the result is empty.
    if (first == std::string_view::npos) return std::string();
    const size_t last = s.find_last_not_of(blanks);
    return std::string(s.substr(first, last - first + 1));
}

std::string Printable(std::string_view s, size_t limit) {
    if (s.size() > limit) {
        while (limit > 0 && (static_cast<unsigned char>(s[limit]) & 0xC0) == 0x80) --limit;
        s = s.substr(0, limit);
    }
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace tavzip
