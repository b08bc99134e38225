// Reads header text back as a mail reader does (RFC 2047): encoded words
// "=?charset?Q?...?=" and "=?charset?B?...?=" become their bytes (no charset
// conversion: the tests compare bytes), white space between two encoded
// words is dropped, folding (CR LF and a blank) becomes the blank. A test
// that only looked at the words' shape would pass a byte lost at a split.
#pragma once

#include <cctype>
#include <string>

namespace tavzip::testing {

inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline std::string DecodeQ(const std::string& payload) {
    std::string out;
    for (size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] == '_') {
            out += ' ';
        } else if (payload[i] == '=' && i + 2 < payload.size() && HexDigitValue(payload[i + 1]) >= 0 &&
                   HexDigitValue(payload[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(payload[i + 1]) * 16 + HexDigitValue(payload[i + 2]));
            i += 2;
        } else {
            out += payload[i];
        }
    }
    return out;
}

inline std::string DecodeB(const std::string& payload) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : payload) {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos) continue;  // the padding
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The text of a header value with its encoded words decoded.
inline std::string DecodeHeaderText(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 2);  // unfold
    std::string out;
    bool lastWasEncoded = false;
    std::string pendingBlanks;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            pendingBlanks += ' ';
            ++i;
            continue;
        }
        const size_t end = text.find_first_of(" \t", i);
        const std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? text.size() : end;
        const size_t first = word.find('?', 2);
        const size_t second = first == std::string::npos ? first : word.find('?', first + 1);
        const bool encoded = word.rfind("=?", 0) == 0 && word.size() >= 4 && word.compare(word.size() - 2, 2, "?=") == 0 &&
                             second != std::string::npos && second + 2 < word.size();
        if (!(encoded && lastWasEncoded)) out += pendingBlanks;
        pendingBlanks.clear();
        if (encoded) {
            const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(word[first + 1])));
            const std::string payload = word.substr(second + 1, word.size() - 2 - (second + 1));
            out += kind == 'B' ? DecodeB(payload) : DecodeQ(payload);
        } else {
            out += word;
        }
        lastWasEncoded = encoded;
    }
    return out + pendingBlanks;
}

}  // namespace tavzip::testing
