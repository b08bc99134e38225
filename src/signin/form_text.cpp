/*
 * Writes and reads the text of HTTP form bodies and query strings, and codes bytes as base64url
 * without padding. FormText joins name=value pairs that PercentEncode has escaped. ParseQuery
 * splits on "&" and "=", then decodes each side with PercentDecode. Base64Url reuses the mail's
 * 3-to-4 coder with the URL alphabet and drops the padding. Base64UrlDecode reverses it bit by
 * bit.
 */
#include "signin/form_text.h"

#include <cstdint>
#include <cstring>

#include "mail/coder_3to4.h"

namespace tavzip {

namespace {

// Returns -1 for any character that is not a hex digit, so the caller can test both digits after a
// "%".
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned, so those above 0x7F split into two nibbles without sign
    // extension: byte 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FormText(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += PercentEncode(name) + "=" + PercentEncode(value);
    }
    return out;
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> pairs;
    size_t start = 0;
    // Each item runs to the next "&" or to the end. The "<=" also visits the empty item after a
    // trailing "&", which is then skipped, as is "&&". An item without "=" gets an empty value,
    // and emplace keeps the first value of a repeated name.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            const std::string name = PercentDecode(item.substr(0, eq));
            const std::string value = eq == std::string::npos ? std::string() : PercentDecode(item.substr(eq + 1));
            pairs.emplace(name, value);
        }
        start = end + 1;
    }
    return pairs;
}

// The base64 coder of the mail, with the URL's alphabet; the padding is
// left off, as PKCE and the state want it.
std::string Base64Url(const std::string& bytes) {
    // Built once. Its pad character is "=", which is then stripped: one input byte codes to four
    // characters ending in "==", and two are left.
    static const TIdEncoder3to4 coder(kBase64UrlAlphabet, '=');
    std::string out = coder.EncodeBytes(bytes.data(), bytes.size());
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

std::optional<std::string> Base64UrlDecode(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') --end;
    // Each character adds 6 bits, and a byte is emitted whenever 8 are gathered. "QQ" gives 12
    // bits, so one byte, 0x41, with 4 bits left over and dropped. Bits shifted out of the top are
    // never read.
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        int value = -1;
        // The terminator is ruled out by hand, because strchr would find it in the alphabet and
        // give value 64.
        const char* at = c == '\0' ? nullptr : std::strchr(kBase64UrlAlphabet, c);
        if (at != nullptr) value = static_cast<int>(at - kBase64UrlAlphabet);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    if (count >= 6) return std::nullopt;  // one character alone cannot end the text
    return out;
}

}  // namespace tavzip
