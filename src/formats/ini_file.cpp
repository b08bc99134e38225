// Initialisation-file reader: one pass over the text builds a flat list of
// (section, key, value) entries; queries scan it for the first match. The
// files this program reads are a few kilobytes, so a list beats a map of
// maps both in code and in keeping the "first one wins" rule obvious.

#include "formats/ini_file.h"

#include <limits>
#include <memory>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace tavzip {

namespace {

// Only spaces and TABs are blanks around names and values, as in the host's
// own initialisation files; other control characters stay part of a value.
constexpr std::string_view kBlanks = " \t";

// Reads the file up to kIniFileMaxSize bytes; empty text when it cannot be
// read. A longer file is cut after its last whole line within the limit, and
// truncated says so.
std::string LoadText(const std::string& fileName, bool& truncated) {
    truncated = false;
    try {
        if (!FileExists(fileName)) return {};
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        std::string text;
        char buffer[8192];
        while (text.size() <= kIniFileMaxSize) {
            const int32_t n = file.Read(buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (text.size() > kIniFileMaxSize) {
            truncated = true;
            const size_t lineEnd = text.find_last_of('\n', kIniFileMaxSize - 1);
            text.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        }
        return text;
    } catch (const std::exception&) {
        return {};
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ParseIniInteger(const std::string& text, int32_t& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() - 2 > 8) return false;
        uint32_t v = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value = static_cast<int32_t>(v);
        return true;
    }
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) { Parse(LoadText(fileName, truncated_)); }

TIniFile TIniFile::FromText(const std::string& text) {
    TIniFile ini;
    ini.Parse(text);
    return ini;
}

void TIniFile::Parse(const std::string& text) {
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = TrimChars(line, kBlanks);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            sections_.push_back(
                TrimChars(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), kBlanks));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        TEntry entry;
        entry.SectionIndex = sections_.size() - 1;
        entry.Key = TrimChars(line.substr(0, eq), kBlanks);
        entry.Value = TrimChars(line.substr(eq + 1), kBlanks);
        if (entry.Value.size() >= 2 && entry.Value.front() == '"' && entry.Value.back() == '"')
            entry.Value = entry.Value.substr(1, entry.Value.size() - 2);
        if (entry.Value.size() > kIniValueMaxLength) entry.Value.resize(kIniValueMaxLength);
        entries_.push_back(std::move(entry));
    }
}

const std::string* TIniFile::Find(const std::string& section, const std::string& key) const {
    // Only the first section of a name is looked at, as on Windows.
    const std::string wantedSection = TrimChars(section, kBlanks);
    const std::string wantedKey = TrimChars(key, kBlanks);
    size_t sectionIndex = sections_.size();
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (SameText(sections_[i], wantedSection)) {
            sectionIndex = i;
            break;
        }
    }
    if (sectionIndex == sections_.size()) return nullptr;
    for (const TEntry& e : entries_)
        if (e.SectionIndex == sectionIndex && SameText(e.Key, wantedKey)) return &e.Value;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const std::string* value = Find(section, key);
    return value ? *value : defaultValue;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const {
    const std::string* text = Find(section, key);
    int32_t value = 0;
    if (text && ParseIniInteger(*text, value)) return value;
    return defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string WithoutIniComment(const std::string& value) {
    for (size_t i = 0; i < value.size(); ++i)
        if (value[i] == ';' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
            return TrimChars(value.substr(0, i), " \t");
    return value;
}

}  // namespace tavzip
