/*
 * Checks an envelope address with hand-written character tests, not a library or regex.
 * IsPlainMailbox splits at the last '@' and checks the local part with IsDotString and the domain
 * with IsDomain. IsDomain checks each dot-separated label with IsLabel, or passes a bracketed form
 * to IsAddressLiteral.
 */
#include "mail/mailbox.h"

#include <cstring>

namespace tavzip {

namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsAtext(char c) { return IsAlnum(c) || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr); }

bool IsDotString(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            // Cannot read before the start: a leading dot was already refused, so i is at least 1
            // whenever text[i] is a dot.
            if (text[i - 1] == '.') return false;
        } else if (!IsAtext(text[i])) {
            return false;
        }
    }
    return true;
}

bool IsLabel(const std::string& label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
        if (!IsAlnum(c) && c != '-') return false;
    return true;
}

// "[192.0.2.1]" or "[IPv6:...]" (hexadecimal digits, colons and dots).
bool IsAddressLiteral(const std::string& text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    const std::string inner = text.substr(1, text.size() - 2);
    // The prefix test is case-sensitive, so "[ipv6:...]" falls through to the dotted-quad check
    // and fails there.
    if (inner.compare(0, 5, "IPv6:") == 0) {
        if (inner.size() == 5) return false;
        for (size_t i = 5; i < inner.size(); ++i) {
            const char c = inner[i];
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') return false;
        }
        return true;
    }
    int parts = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = inner.find('.', start);
        const std::string part = inner.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

bool IsDomain(const std::string& domain) {
    // The 255 limit also applies to address literals, since this test runs before the bracket
    // branch.
    if (domain.empty() || domain.size() > 255) return false;
    if (domain.front() == '[') return IsAddressLiteral(domain);
    size_t start = 0;
    for (;;) {
        const size_t dot = domain.find('.', start);
        // An empty label fails IsLabel, so "a..b", ".a" and a trailing dot as in "example.com."
        // are all refused.
        if (!IsLabel(domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start))) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

bool IsPlainMailbox(const std::string& address) {
    // The last '@' is used, so any earlier '@' stays in the local part, where IsDotString refuses
    // it because '@' is not atext.
    const size_t at = address.rfind('@');
    if (at == std::string::npos) return false;
    const std::string local = address.substr(0, at);
    return local.size() <= 64 && IsDotString(local) && IsDomain(address.substr(at + 1));
}

}  // namespace tavzip
