/*
 * Text routines for paths: wildcard matching, the folder part, and folding "." and "..".
 */
#include "platform/path_text.h"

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
            // Backtrack: the last star takes one more name character, e.g. "*c" against "abc"
            // retries from "b", then from "c".
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string FolderOf(const std::string& path) {
    // "C:x" gives "C:" and "a\b\c" gives "a\b\"; "/" is not a separator here.
    const size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string WithBackslash(const std::string& s) {
    if (s.empty() || s.back() == '\\') return s;
    return s + "\\";
}

std::vector<std::string> FoldPathComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Using <= also handles the text after the last separator; an empty path yields one empty
    // part, which is dropped, so the result is {}.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

}  // namespace tavzip
