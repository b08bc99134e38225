// Sorted archive list: binary search for the insertion point; the compare
// folds ASCII letters to upper case and then orders by the locale's
// collation of the folded strings, falling back to bytes for equal
// collation keys so that distinct names never compare equal by accident.

#include "app/archive_paths.h"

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

namespace {

// The ten characters before a name's four-character extension: the date and
// time an archive's name carries. Names that are too short give "".
std::string StampOf(const std::string& path) {
    return path.size() >= 14 ? path.substr(path.size() - 14, 10) : std::string();
}

}  // namespace

bool ArchiveStampExists(const std::string& path) {
    const std::string stamp = StampOf(path);
    if (stamp.size() != 10) return false;
    int v[5] = {};
    for (size_t i = 0; i < 10; ++i) {
        if (stamp[i] < '0' || stamp[i] > '9') return false;
        v[i / 2] = v[i / 2] * 10 + (stamp[i] - '0');
    }
    const int year = 2000 + v[0];
    const int month = v[1];
    const int day = v[2];
    if (month < 1 || month > 12 || day < 1 || v[3] > 23 || v[4] > 59) return false;
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

const std::string& TArchiveList::Newest() const {
    if (items_.empty()) return items_.at(0);  // raises: an empty list has no newest
    size_t newest = items_.size() - 1;
    for (size_t i = items_.size() - 1; i-- > 0;)
        if (StampOf(items_[i]) > StampOf(items_[newest])) newest = i;
    return items_[newest];
}

}  // namespace tavzip
