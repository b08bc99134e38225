// The drive table: how the program's Windows-style drive paths
// ("C:\Pelmark\Backup\CAT.DBF") map onto folders of the host.
//
// Each drive letter names a host folder and a drive type. By default the
// table is built from the host's mount list: "/" is C:, every other real file
// system gets the next letter from D: on in mount-point order. The variable
// TAVZIP_DRIVES replaces it: "C=fixed:/;D=network:/mnt/library;E=removable:/media/usb".
//
// Turning a drive path into a host path resolves each component that does
// not exist under its exact name without regard to ASCII letter case, so an
// installation copied from Windows (PELUTIL.EXE, backup, cat.dbf) is found
// under the names the program asks for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavzip {

// Values as the Windows drive-type query reports them.
enum class TDriveType : int {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CDRom = 5,
    RamDisk = 6,
};

struct TDrive {
    char Letter = 'C';        // upper case 'A'..'Z'
    TDriveType Type = TDriveType::Fixed;
    std::string HostRoot;     // absolute host folder, no trailing '/' except for "/"
};

// One line of the host's mount list (as in /proc/self/mounts).
struct TMountEntry {
    std::string Device;
    std::string MountPoint;
    std::string FileSystemType;
};

class TDriveTable {
public:
    // Parses a TAVZIP_DRIVES value; raises EDriveTableError naming the bad entry.
    static TDriveTable FromSetting(const std::string& value);
    // Builds the default table from a mount list. isRemovableDevice answers
    // whether a block device (e.g. "/dev/sdb1") is removable.
    static TDriveTable FromMounts(const std::vector<TMountEntry>& mounts,
                                  const std::function<bool(const std::string&)>& isRemovableDevice);
    // Parses the text of /proc/self/mounts (octal escapes such as \040 decoded).
    static std::vector<TMountEntry> ParseMountList(const std::string& text);

    // The table in force: TAVZIP_DRIVES when set, else the host's mounts.
    // Read once; Reload() reads it again (tests change TAVZIP_DRIVES).
    static const TDriveTable& Current();
    static void Reload();

    const std::vector<TDrive>& Drives() const { return drives_; }
    const TDrive* Find(char letter) const;

    // "C:\Pelmark\cat.dbf" -> host path; nullopt when the path names no drive
    // of the table or is not absolute. Components are matched case-blind when
    // the exact name is missing.
    std::optional<std::string> ToHost(const std::string& drivePath) const;
    // Host path -> drive path through the drive whose root is the longest
    // matching prefix; nullopt when no drive holds it.
    std::optional<std::string> ToDrive(const std::string& hostPath) const;

private:
    std::vector<TDrive> drives_;
};

// The mount points of the file systems that are views of the kernel rather
// than storage (proc, sysfs, devtmpfs, ...), from the host's mount list.
std::vector<std::string> PseudoFileSystemMountPoints();
// Whether a host folder is such a mount point or lies below one, or is
// /proc, /sys or /dev or below them. These folders get no drive letter and
// no place in a folder browser.
bool IsPseudoFileSystemFolder(const std::string& hostPath, const std::vector<std::string>& mountPoints);

}  // namespace tavzip
