// Sorted archive list: binary search for the insertion point; the compare
// folds ASCII letters to upper case and then orders by the locale's
// collation of the folded strings, falling back to bytes for equal
// collation keys so that distinct names never compare equal by accident.

#include "app/archive_list.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace tavzip {

int TArchiveList::Compare(const std::string& a, const std::string& b) {
    const std::string fa = UpperCase(a);
    const std::string fb = UpperCase(b);
    const int byCollation = std::strcoll(fa.c_str(), fb.c_str());
    if (byCollation != 0) return byCollation;
    return fa.compare(fb);
}

bool TArchiveList::Add(const std::string& path) {
    auto at = std::lower_bound(items_.begin(), items_.end(), path,
                               [](const std::string& item, const std::string& value) { return Compare(item, value) < 0; });
    if (at != items_.end() && Compare(*at, path) == 0) return false;
    items_.insert(at, path);
    return true;
}

}  // namespace tavzip
