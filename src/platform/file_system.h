// The Windows-style file system the program sees, on drive paths.
//
// Every function takes and returns drive paths ("C:\Pelmark\Backup\CAT.DBF")
// and maps them onto the host through the drive table. Relative paths are
// taken from the current folder. Failed queries answer false, -1 or an empty
// result; nothing here raises except where noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drive_table.h"

namespace tavzip {

// Windows file attribute bits.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faAnyFile = 0x3F;
// Reported by the directory search only: an entry that is neither a file
// nor a folder (a pipe, a socket, a device, or a link to one), and an entry
// that is a symbolic link. Neither bit is in faAnyFile, and neither keeps an
// entry out of a search.
constexpr int32_t faDevice = 0x40;
constexpr int32_t faSymLink = 0x400;

// Host path of a drive path (case-blind resolution of missing components);
// empty when the path names no drive. Only the platform layer should need it,
// but tests and the command line use it to build fixtures.
std::string HostPathOf(const std::string& drivePath);
// Drive path of a host path; empty when no drive holds it.
std::string DrivePathOf(const std::string& hostPath);

bool FileExists(const std::string& path);       // an existing non-directory
// An existing regular file (a link to one counts): not a folder, pipe,
// socket or device. Checked without opening the file.
bool IsRegularFile(const std::string& path);
bool DirectoryExists(const std::string& path);  // an existing directory
// Attribute bits of a file or folder: read-only when the owner may not write,
// hidden for names beginning with ".", directory, archive on regular files.
// -1 when it does not exist.
int32_t FileGetAttr(const std::string& path);
// Last-write time as DOS date<<16 | time in local time; -1 when missing.
int32_t FileAge(const std::string& path);
// Size in bytes; -1 when missing.
int64_t FileSizeOf(const std::string& path);

// Deletes a file; a read-only file (faReadOnly) stays and the call fails,
// as on Windows, whatever the host would allow. A link is deleted itself,
// never its target.
bool DeleteFile(const std::string& path);
// Copies source to dest; with failIfExists an existing dest is left alone and
// the copy fails. Returns false on failure: also when source is not a regular
// file, or dest exists and is read-only or not a regular file; *cause (when
// given) then holds the host's reason ("No space left on device").
// The copy is written under a temporary name ("~CP" and a number, ".TMP") in
// dest's folder and takes dest's name only when it is whole, so dest keeps
// what it held until then, and a failed copy removes its temporary file (as
// does an interrupt, see run_guard.h). Taking the name replaces a link
// standing at dest itself, never what it points to.
bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists,
              std::string* cause = nullptr);
bool CreateDir(const std::string& path);
bool RemoveDir(const std::string& path);
// Renames a file; fails when newPath exists.
bool RenameFile(const std::string& oldPath, const std::string& newPath);
// Renames a file in one step, replacing whatever stands at newPath: a link
// there is replaced itself, never followed. Fails (and changes nothing) when
// newPath is a read-only file or a folder.
bool RenameFileReplacing(const std::string& oldPath, const std::string& newPath);

// The current folder as a drive path ("C:\Work"), and changing it.
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);
// The absolute drive path of path: relative paths are taken from the current
// folder, "." and ".." are folded, "/" becomes "\".
std::string ExpandFileName(const std::string& path);

// The drive root ("C:\") of path's absolute form; empty for UNC names.
std::string DriveRootOf(const std::string& path);

// Drive queries on a root such as "C:\" (or any path on the drive). The
// free-space queries measure the file system that holds the path's nearest
// existing folder, which is not the drive root's when another file system
// is mounted on a folder of the drive.
TDriveType GetDriveType(const std::string& root);
struct TDiskFreeSpace {
    uint32_t SectorsPerCluster = 0;
    uint32_t BytesPerSector = 0;
    uint32_t FreeClusters = 0;
    uint32_t TotalClusters = 0;
};
bool GetDiskFreeSpace(const std::string& root, TDiskFreeSpace& space);
// Free bytes available to the caller, total bytes, free bytes.
bool GetDiskFreeSpaceEx(const std::string& root, uint64_t& freeAvailable, uint64_t& total, uint64_t& totalFree);

// The folder for temporary files ("C:\tmp\"), with a trailing backslash.
std::string GetTempPath();
// A temporary file name in folder: prefix (at most three characters used)
// followed by a hexadecimal number and ".tmp". With unique 0 a number not in
// use is chosen and the empty file is created; otherwise the name for that
// number is formed and nothing is created. Empty on failure.
std::string GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique);

// One entry of a directory search.
struct TSearchRec {
    std::string Name;       // long name
    std::string ShortName;  // 8.3 name: this host has none, so the long name
    int32_t Attr = 0;
    int64_t Size = 0;
    int32_t Time = 0;       // DOS date<<16 | time, local
};

// Directory search with a wildcard (the pattern's last component; "*" and "?")
// and an attribute mask: hidden, system and directory entries are returned
// only when their bits are in the mask; "." and ".." are returned for
// directory searches of a folder, as Windows does. A pattern without
// wildcards names one entry: when several differ only in letter case, the
// one the drive table resolves the name to (the exact name, else the first
// in byte order) is returned, so the search finds the file that opening the
// name reads.
class TDirectorySearch {
public:
    TDirectorySearch(const std::string& pattern, int32_t attributes);
    ~TDirectorySearch();
    TDirectorySearch(const TDirectorySearch&) = delete;
    TDirectorySearch& operator=(const TDirectorySearch&) = delete;
    // Fills entry with the next match; false when there is none.
    bool Next(TSearchRec& entry);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The attribute rule of the directory search: hidden, system, volume and
// directory entries are found only when their bits are in the mask.
bool SearchAttributesWanted(int32_t entryAttr, int32_t mask);

// Convenience: all matches of pattern with the attribute mask.
std::vector<TSearchRec> FindFiles(const std::string& pattern, int32_t attributes);

// Windows-style case-insensitive matching of a file name against a search
// pattern as the directory search uses it ("*.*" matches names without a dot).
bool SearchPatternMatches(const std::string& name, const std::string& pattern);

// Code-page conversion of names: this host uses one code page for both.
inline std::string OemToAnsi(const std::string& s) { return s; }
inline std::string AnsiToOem(const std::string& s) { return s; }

// The folder of the running executable as a drive path with a trailing "\";
// empty when no drive of the table holds it (never some other folder).
std::string ExecutableFolder();

}  // namespace tavzip
