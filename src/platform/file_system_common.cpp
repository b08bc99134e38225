// The parts of the file system that every host shares: absolute drive paths
// from the current folder, the search pattern and attribute rules of the
// directory search, and the search itself around the host's listing of one
// folder (file_system_host.h).
#include "platform/file_system.h"

#include <algorithm>
#include <cctype>

#include "platform/file_system_host.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace tavzip {

// The root comes from the expanded form, so a relative name gives the current drive's root:
// "Data\A.DBF" with current folder D:\Work gives D:\. UNC names have no ':' at index 1 and give
// empty.
std::string DriveRootOf(const std::string& path) {
    const std::string full = ExpandFileName(path);
    if (full.size() < 2 || full[1] != ':') return std::string();
    return full.substr(0, 2) + "\\";
}

// Only the hidden, system, volume and directory bits can exclude an entry. With mask faArchive
// (0x20), excluded is 0x1E, so a folder (0x10) is dropped; faAnyFile excludes nothing.
bool SearchAttributesWanted(int32_t entryAttr, int32_t mask) {
    const int32_t excluded = ~mask & (faHidden | faSysFile | faVolumeID | faDirectory);
    return (entryAttr & excluded) == 0;
}

std::string ExpandFileName(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.compare(0, 2, "\\\\") == 0) return p;  // UNC names stand as given
    std::string prefix;  // "X:"
    std::string rest;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        prefix = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])))) + ":";
        rest = p.substr(2);
        // A drive with no backslash after the colon ("D:Sub") is relative to that drive's current
        // folder. Only the current drive's folder is known, so any other drive falls back to its
        // root.
        if (rest.empty() || rest[0] != '\\') {
            const std::string current = GetCurrentDir();
            const std::string base = std::toupper(static_cast<unsigned char>(current[0])) == prefix[0]
                                         ? current.substr(2)
                                         : std::string("\\");
            rest = base + "\\" + rest;
        }
    } else {
        const std::string current = GetCurrentDir();
        prefix = current.substr(0, 2);
        // Without a drive letter, a leading backslash means the root of the current drive;
        // anything else is appended to the current folder.
        rest = (!p.empty() && p[0] == '\\') ? p : current.substr(2) + "\\" + p;
    }
    // A trailing backslash is kept on the result: "C:\Work\" stays "C:\Work\". A bare root counts
    // as none, so "C:\" comes out as prefix plus one backslash.
    const bool trailing = !rest.empty() && rest.back() == '\\' && rest.size() > 1;
    const std::vector<std::string> parts = FoldPathComponents(rest);
    std::string out = prefix + "\\";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    if (trailing && !parts.empty()) out += "\\";
    return out;
}

struct TDirectorySearch::State {
    std::vector<TSearchRec> entries;  // in byte order of the names
    size_t next = 0;
};

TDirectorySearch::TDirectorySearch(const std::string& pattern, int32_t attributes) : state_(std::make_unique<State>()) {
    const std::string full = ExpandFileName(pattern);
    const size_t cut = full.find_last_of('\\');
    // The mask is the last component, so a pattern ending in a backslash has an empty mask and
    // finds nothing.
    const std::string mask = full.substr(cut + 1);
    if (mask.empty()) return;
    state_->entries = SearchFolder(full.substr(0, cut + 1), mask, attributes);
    // Sorting by byte order lets Next hand out entries in a fixed order, whatever order the host
    // listing gave.
    std::sort(state_->entries.begin(), state_->entries.end(),
              [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
}

TDirectorySearch::~TDirectorySearch() = default;

// All matches are gathered in the constructor; Next only copies them out one by one and answers
// false after the last.
bool TDirectorySearch::Next(TSearchRec& entry) {
    if (state_->next >= state_->entries.size()) return false;
    entry = state_->entries[state_->next++];
    return true;
}

std::vector<TSearchRec> FindFiles(const std::string& pattern, int32_t attributes) {
    std::vector<TSearchRec> found;
    TDirectorySearch search(pattern, attributes);
    TSearchRec entry;
    while (search.Next(entry)) found.push_back(entry);
    return found;
}

bool SearchPatternMatches(const std::string& name, const std::string& pattern) {
    // Both match-all forms succeed at once, also for names without a dot. Any other pattern goes
    // to GlobMatch with both sides upper-cased, so letter case never matters.
    if (pattern == "*" || pattern == "*.*") return true;
    return GlobMatch(UpperCase(name), UpperCase(pattern));
}

}  // namespace tavzip
