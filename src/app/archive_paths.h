// ArchiveList: the sorted list of archive paths found next to the program
// (the items inside one archive are archive/archive_list.h's TAbArchiveList).
//
// Entries are kept in ascending order under a case-insensitive comparison
// of the whole string; adding a string already present (in any letter case)
// does nothing. All entries share one folder, so the order is that of the
// file names; that is the order the list is shown in.
//
// The newest archive is not the last entry: the SCIS ID stands before the
// date in a name, so an archive of another ID (or one kept because it is
// read-only) can sort after the one just made. Newest() picks the archive
// whose name carries the latest date and time, and every command that
// wants "the newest archive" asks it.
#pragma once

#include <string>
#include <vector>

namespace tavzip {

class TArchiveList {
public:
    // Inserts path in order; false when an equal entry is already there.
    bool Add(const std::string& path);
    void Clear() { items_.clear(); }
    bool Empty() const { return items_.empty(); }
    size_t Count() const { return items_.size(); }
    const std::string& operator[](size_t index) const { return items_.at(index); }
    // The last entry in list order; the list must not be empty.
    const std::string& Last() const { return items_.at(items_.size() - 1); }
    // The newest archive: the entry whose ten digits before the extension
    // (yymmddhhmm) are the latest, the last in list order among equals. The
    // list must not be empty.
    const std::string& Newest() const;
    const std::vector<std::string>& Items() const { return items_; }

    // The comparison the list sorts by: <0, 0, >0.
    static int Compare(const std::string& a, const std::string& b);

private:
    std::vector<std::string> items_;
};

// Whether the ten digits before a name's four-character extension
// (yymmddhhmm, the year in 2000 to 2099) are a date and time that exist. A
// name with a stamp of month 13 or 25 o'clock was not made by Zip files; it
// would otherwise count as the newest archive and be mailed in place of the
// one just made.
bool ArchiveStampExists(const std::string& path);

}  // namespace tavzip
