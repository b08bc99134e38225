// Reading initialisation files (".INI") the way Windows reads them.
//
// An initialisation file is a list of "[Section]" lines, each followed by
// "Key=Value" lines. The reader loads the whole file once and answers
// queries from that copy; it never writes the file.
//
// Matching and clean-up rules, as the Windows profile functions apply them:
// - section and key names are compared without regard to ASCII letter case;
// - blanks and tabs around section names, keys and values are dropped;
// - a value wholly enclosed in double quotes loses the two quotes;
// - lines end in CR LF or LF; lines whose first non-blank character is ";"
//   are comments; lines without "=" inside a section are ignored;
// - when a section or a key appears twice, the first one wins;
// - a value is cut to 2047 characters (the 2048-byte buffer of the caller,
//   less its terminating zero).
//
// A file that is missing or cannot be read holds no sections, so every query
// answers its default, again as Windows does. Of a file longer than
// kIniFileMaxSize only the lines within that size are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavzip {

// Longest value text a query returns.
constexpr size_t kIniValueMaxLength = 2047;
// Most bytes read of a file: settings files are a few kilobytes, and a huge
// one would cost many times its size in memory. Only the whole lines within
// the limit are read.
constexpr size_t kIniFileMaxSize = 2u << 20;

class TIniFile {
public:
    // Loads the file at a drive path. Never raises: an unreadable file is empty.
    explicit TIniFile(const std::string& fileName);
    // Parses initialisation text held in memory.
    static TIniFile FromText(const std::string& text);

    const std::string& FileName() const { return fileName_; }
    // Whether the file was longer than kIniFileMaxSize and read only in part.
    bool Truncated() const { return truncated_; }

    // The value of key in section, or defaultValue when either is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The value read as an integer (see ParseIniInteger); defaultValue when
    // the key is missing or its value is not an integer.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // ReadInteger with the default's 0 or 1; any non-zero integer is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

private:
    TIniFile() = default;
    void Parse(const std::string& text);
    const std::string* Find(const std::string& section, const std::string& key) const;

    struct TEntry {
        size_t SectionIndex;  // into sections_
        std::string Key;      // as written, trimmed
        std::string Value;    // trimmed, unquoted, cut
    };
    std::string fileName_;
    bool truncated_ = false;
    std::vector<std::string> sections_;  // names as written, trimmed
    std::vector<TEntry> entries_;
};

// Reads an integer as the initialisation-file reader does: an optional sign
// and decimal digits, or "0x"/"0X" followed by up to eight hexadecimal digits
// (the 32-bit pattern, so 0xFFFFFFFF is -1). Anything else, empty text and
// decimal values outside the 32-bit range are not integers: returns false.
bool ParseIniInteger(const std::string& text, int32_t& value);

// value without a comment after it: a ";" at its start or after a blank or
// TAB ends it ("587 ; the mail port" -> "587"); trailing blanks go too.
std::string WithoutIniComment(const std::string& value);

}  // namespace tavzip
