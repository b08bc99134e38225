// Path, file, drive and percentage helpers of the archive layer (design
// notes in path_helpers.h).
#include "archive/path_helpers.h"

#include <algorithm>

#include "archive/archive_errors.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace tavzip {

namespace {

// Splits p after its last "\" or ":" into the folder part (keeping that
// separator) and the file name.
void SplitFolderAndName(const std::string& p, std::string& folder, std::string& name) {
    // "C:\dir\a.txt" gives "C:\dir\" and "a.txt"; "C:a.txt" gives "C:" and "a.txt"; a name without
    // separators has an empty folder.
    const size_t cut = p.find_last_of("\\:");
    if (cut == std::string::npos) {
        folder.clear();
        name = p;
    } else {
        folder = p.substr(0, cut + 1);
        name = p.substr(cut + 1);
    }
}

// Splits a folder part into its drive ("C:" or "\\server\share") and the rest
// (without the separator that followed the drive).
void SplitDrive(const std::string& folder, std::string& drive, std::string& rest) {
    // A "\\" anywhere in the folder, not only at its start, takes the UNC branch.
    if (folder.find("\\\\") != std::string::npos) {
        // A UNC name: the drive is everything before the fourth "\".
        size_t at = std::string::npos;
        int seen = 0;
        for (size_t i = 0; i < folder.size(); ++i) {
            // In "\\srv\share\dir\" the fourth "\" is at index 11, so the drive is "\\srv\share"
            // and the rest is "dir\".
            if (folder[i] == '\\' && ++seen == 4) {
                at = i;
                break;
            }
        }
        if (at == std::string::npos) {
            // With fewer than four "\", as in "\\srv\", the whole folder counts as the drive.
            drive = folder;
            rest.clear();
        } else {
            drive = folder.substr(0, at);
            rest = folder.substr(at + 1);
        }
        return;
    }
    const size_t colon = folder.find(':');
    if (colon == std::string::npos) {
        drive.clear();
        rest = folder;
        return;
    }
    // "C:\dir\" gives "C:" and "dir\" once the leading "\" is dropped; "C:dir\" gives the same
    // rest.
    drive = folder.substr(0, colon + 1);
    rest = folder.substr(colon + 1);
    if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
}

// The first entry the directory search returns for pattern, if any.
bool FindFirstEntry(const std::string& pattern, int32_t attributes, TSearchRec& entry) {
    TDirectorySearch search(pattern, attributes);
    return search.Next(entry);
}

}  // namespace

int PathKind(const std::string& p) {
    // "\\" and ":" are tested first, so "C:\a" is 2 although it also contains "\"; "a/b" is 1 and
    // "a.txt" is 0.
    if (p.find("\\\\") != std::string::npos || p.find(':') != std::string::npos) return 2;
    if (p.find_first_of("\\/") != std::string::npos) return 1;
    return 0;
}

std::string WithTrailingBackslash(const std::string& p) {
    if (p.empty()) return p;
    const char last = p.back();
    if (last == '\0' || last == ':' || last == '\\') return p;
    return p + "\\";
}

std::string RemoveDrivePart(const std::string& p) {
    std::string path = p;
    // "C:/dir/a.txt" becomes "dir\a.txt" and "\\srv\share\a.txt" becomes "a.txt".
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string folder, name, drive, rest;
    SplitFolderAndName(path, folder, name);
    SplitDrive(folder, drive, rest);
    return rest + name;
}

std::string StripLeadingDots(const std::string& p) {
    std::string path = p;
    while (path.compare(0, 3, "..\\") == 0) path.erase(0, 3);
    return path;
}

std::string ShortPathOf(const std::string& p) {
    std::string path = p;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string folder, name, drive, rest;
    SplitFolderAndName(path, folder, name);
    SplitDrive(folder, drive, rest);

    // Without a drive the rest is looked up from the root, so "dir\a" is resolved as "\dir\a".
    std::string result = drive + "\\";
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        const std::string element = rest.substr(start, end - start);
        start = end + 1;
        // Empty elements, from a doubled "\" or the folder's trailing "\", are skipped.
        if (element.empty()) continue;
        TSearchRec entry;
        // Every folder element must be found and carry the directory attribute; a file of that
        // name also raises "Path not found".
        if (!FindFirstEntry(result + element, faHidden | faSysFile | faDirectory, entry) ||
            !(entry.Attr & faDirectory))
            throw EAbException("Path not found");
        // Each element is looked up in the path resolved so far, so later lookups use the short
        // names already chosen.
        result += (entry.ShortName.empty() ? entry.Name : entry.ShortName) + "\\";
    }
    TSearchRec entry;
    if (!FindFirstEntry(result + name, faReadOnly | faHidden | faSysFile | faArchive, entry)) throw EAbFileNotFound();
    return result + (entry.ShortName.empty() ? entry.Name : entry.ShortName);
}

bool FolderExists(const std::string& p) {
    // A pattern names no single folder, so any "*" or "?" answers false without asking the file
    // system.
    if (p.find_first_of("*?") != std::string::npos) return false;
    return DirectoryExists(p);
}

void FindMatchingFiles(const std::string& mask, int32_t attributes, std::vector<std::string>& list, bool recurse) {
    std::string folder, name;
    SplitFolderAndName(mask, folder, name);
    // Names are compared in upper case on both sides, and the search's results are filtered again
    // by WildcardMatch.
    const std::string upperName = UpperCase(name);
    {
        TDirectorySearch search(mask, attributes);
        TSearchRec entry;
        while (search.Next(entry)) {
            if (WildcardMatch(UpperCase(entry.Name), upperName)) list.push_back(folder + entry.Name);
        }
    }
    if (!recurse) return;
    // Subfolders are listed with "*.*" and searched depth first; the files of a folder are
    // appended before those of its subfolders.
    TDirectorySearch folders(folder + "*.*", faDirectory);
    TSearchRec entry;
    while (folders.Next(entry)) {
        // "." and ".." are skipped, since descending into them would revisit the same folder or
        // its parent.
        if (!(entry.Attr & faDirectory) || entry.Name == "." || entry.Name == "..") continue;
        FindMatchingFiles(folder + entry.Name + "\\" + name, attributes, list, true);
    }
}

void FindMatchingFilesMulti(const std::string& masks, int32_t attributes, std::vector<std::string>& list,
                            bool recurse) {
    size_t start = 0;
    while (true) {
        // "*.txt; *.doc;" yields "*.txt" and "*.doc"; the empty part after the last ";" is
        // skipped.
        const size_t end = masks.find(';', start);
        // Only spaces surround a mask; any other byte, a TAB included, is part of it.
        const std::string part =
            TrimChars(masks.substr(start, end == std::string::npos ? std::string::npos : end - start), " ");
        if (!part.empty()) FindMatchingFiles(part, attributes, list, recurse);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

bool WildcardMatch(const std::string& name, const std::string& pattern) {
    // The empty name is tested first, so "*" does not match it.
    if (name.empty()) return pattern.empty();
    if (pattern == "*" || pattern == "*.*") return true;
    return GlobMatch(name, pattern);
}

bool DriveIsRemovable(const std::string& path) {
    // Expanding a relative path supplies the current drive; a UNC path has no ":" and answers
    // false.
    const std::string full = ExpandFileName(path);
    const size_t colon = full.find(':');
    if (colon == std::string::npos) return false;
    return GetDriveType(full.substr(0, colon + 1) + "\\") == TDriveType::Removable;
}

int32_t DriveFreeSpace(const std::string& path) {
    constexpr int64_t kMax = 2147483647;
    // Only absolute paths, as PathKind counts them, are measured.
    if (PathKind(path) != 2) return -1;
    int64_t value = -1;
    uint64_t available = 0, total = 0, totalFree = 0;
    if (path.compare(0, 2, "\\\\") == 0) {
        std::string folder, name, drive, rest;
        SplitFolderAndName(path, folder, name);
        SplitDrive(folder, drive, rest);
        // A failed UNC query answers with the cap rather than -1.
        if (!GetDiskFreeSpaceEx(drive + "\\", available, total, totalFree)) return static_cast<int32_t>(kMax);
        value = available > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(available);
    } else {
        const size_t colon = path.find(':');
        const std::string root =
            colon == std::string::npos ? GetCurrentDir().substr(0, 2) + "\\" : path.substr(0, colon + 1) + "\\";
        // The drive's type decides the query; the query measures the folder
        // that holds the path, whose file system may be mounted on a folder
        // of the drive and differ from the root's.
        switch (GetDriveType(root)) {
            case TDriveType::Removable:
            case TDriveType::Remote:
                if (GetDiskFreeSpaceEx(path, available, total, totalFree))
                    value = available > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(available);
                break;
            case TDriveType::Fixed:
            case TDriveType::CDRom: {
                TDiskFreeSpace space;
                if (GetDiskFreeSpace(path, space))
                    value = static_cast<int64_t>(space.SectorsPerCluster) * space.BytesPerSector * space.FreeClusters;
                break;
            }
            // Other drive types leave the value at -1.
            default:
                break;
        }
    }
    if (value == -1) return -1;
    if (value > kMax || value < 0) return static_cast<int32_t>(kMax);
    return static_cast<int32_t>(value);
}

std::string MakeTempName(const std::string& folder, bool create) {
    return GetTempFileName(TempFolderFor(folder), "VMS", create ? 0 : 1);
}

std::string TempFolderFor(const std::string& folder) { return FolderExists(folder) ? folder : GetTempPath(); }

uint8_t Percentage(int32_t part, int32_t total) {
    int64_t p = part, t = total;
    // Above 16384000 both values are divided by 256 with rounding: 20000000 of 40000000 becomes
    // 78125 of 156250, still 50.
    if (t > 16384000) {
        p = (p + 128) >> 8;
        t = (t + 128) >> 8;
    }
    // A zero or negative total gives 0, a part at or beyond the total gives 100, and the rest
    // truncates: 199 of 200 gives 99.
    if (t <= 0) return 0;
    if (p >= t) return 100;
    return static_cast<uint8_t>(p * 100 / t);
}

}  // namespace tavzip

