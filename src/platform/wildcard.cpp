/*
 * Matches names against '*' and '?' patterns, compared byte by byte and case-sensitively.
 */
#include "platform/wildcard.h"

namespace tavzip {

bool GlobMatch(const std::string& name, const std::string& pattern) {
    size_t n = 0, p = 0;
    size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            // Backtracks to the latest star, letting it swallow one more name character: for
            // "ab.txt" against "*.txt", the star grows until "." lines up.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string WithBackslash(const std::string& s) {
    // Empty stays empty.
    if (s.empty() || s.back() == '\\') return s;
    return s + "\\";
}

}  // namespace tavzip
