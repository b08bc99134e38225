// Test fixtures for the host layer: a temporary host folder mapped to a drive
// letter through TAVZIP_DRIVES, and small file helpers on host paths.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tavzip::testing {

// Creates a fresh temporary host folder and maps it as drive `letter` (plus
// C: for "/") for the lifetime of the object; the old TAVZIP_DRIVES value and
// the current folder are restored and the folder removed afterwards.
// `extra` entries ("E=removable:/some/where") are appended to the table.
class TTempDrive {
public:
    explicit TTempDrive(char letter = 'T', const std::string& type = "fixed", const std::string& extra = "");
    ~TTempDrive();
    TTempDrive(const TTempDrive&) = delete;
    TTempDrive& operator=(const TTempDrive&) = delete;

    // Host folder of the drive's root.
    const std::string& HostRoot() const { return hostRoot_; }
    // Drive root, e.g. "T:\".
    std::string Root() const { return std::string(1, letter_) + ":\\"; }
    // Drive path of a relative name ("Backup\\CAT.DBF" -> "T:\Backup\CAT.DBF").
    std::string Path(const std::string& relative) const { return Root() + relative; }
    // Host path of a relative name written with "/" or "\".
    std::string HostPath(const std::string& relative) const;

    // Writes bytes to a host file below the root, creating folders on the way.
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;

private:
    char letter_;
    std::string hostRoot_;
    std::string savedDrives_;
    bool hadDrives_ = false;
    std::string savedCurrentDir_;
};

// A new empty temporary host folder (removed by the caller or left for the OS).
std::string MakeHostTempFolder(const std::string& tag);
// Removes a host folder and everything below it.
void RemoveHostTree(const std::string& hostPath);
// Reads and writes whole host files.
std::string ReadHostFile(const std::string& hostPath);
void WriteHostFile(const std::string& hostPath, const std::string& bytes);

// A local date and time for a fixed test clock.
inline TLocalDateTime LocalDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    TLocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// Names of the entries of a host folder (empty when it does not exist).
std::set<std::string> HostFolderNames(const std::string& hostFolder);

// Host paths of the files this process holds open whose path begins with
// hostPrefix, found through /proc/self/fd; a file whose name was removed
// while it is open counts too (without the host's " (deleted)" mark).
std::vector<std::string> OpenFilesUnder(const std::string& hostPrefix);

// Whether a file opened to be deleted on close keeps its name while it is
// open: not on Linux (the name goes at once), yes on Windows.
bool FilesToDeleteOnCloseKeepTheirNames();

// A small disk of its own at hostFolder: a tmpfs of the given size ("760k")
// mounted in a mount namespace of this test process only. With readOnly the
// disk refuses every write (as a folder the user may not write to does, also
// for root); with `files` above 0 it holds at most that many entries, its
// root folder included (1: no file can be made). False (and the caller
// skips) where the process may not mount, and on Windows.
bool MountSmallDisk(const std::string& hostFolder, const std::string& size, bool readOnly = false, int files = 0);
void UnmountSmallDisk(const std::string& hostFolder);

// Whether TTempDrive can make drives of every type and extra drives: the
// Linux side's drive table can; on Windows the drives are the system's and
// the suite has one fixed test drive, T:.
bool CanMakeDrivesOfAnyType();

// Whether a folder without write permission refuses new files to this
// process: not for root, and not on Windows, where a folder's read-only
// attribute does not stop writes.
bool ReadOnlyFoldersRefuseWrites();

// Runs a command line through /bin/sh and returns its exit status; its
// standard output and error (merged) go to *output when given.
int RunCommand(const std::string& commandLine, std::string* output = nullptr);
// Quotes a string for /bin/sh.
std::string ShellQuote(const std::string& s);

}  // namespace tavzip::testing
