// Byte-string text helpers shared by every layer: letter case, trimming, and
// text from outside made fit for one line.
//
// Letter case is ASCII only: "a" to "z" and "A" to "Z" are the letters, every
// other byte (UTF-8 sequences included) stands for itself whatever the
// process's locale. File names, header names, mail commands and settings keys
// are compared this way, so a Turkish or single-byte locale can never make two
// spellings of "CAT.DBF" differ or split a UTF-8 character.
#pragma once

#include <string>
#include <string_view>

namespace tavzip {

// c in upper case when it is an ASCII letter; otherwise c.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// s with its ASCII letters in upper case; other bytes unchanged.
std::string UpperCase(std::string_view s);
// Whether a and b are equal without regard to ASCII letter case.
bool SameText(std::string_view a, std::string_view b);

// The classic trim rule: every byte at or below the space (blank, TAB, CR,
// LF and the other control characters) counts as blank.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// s without the leading and trailing bytes that occur in blanks; for the
// few places whose blank set is narrower than the classic rule.
std::string TrimChars(std::string_view s, std::string_view blanks);

// Text from outside (a server, a file) for one line of a message or a mail
// header: each control character (below the blank, and DEL) becomes a
// blank, and at most limit bytes are kept, cut before a UTF-8 sequence
// rather than inside it.
std::string Printable(std::string_view s, size_t limit = std::string_view::npos);

}  // namespace tavzip
