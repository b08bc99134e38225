/*
 * Maps drive letters onto host folders on POSIX hosts, either from the TAVZIP_DRIVES setting or
 * from the kernel's mount list, and translates paths both ways. Current() builds the table lazily
 * under a mutex into one shared slot, and Reload() empties that slot so the next Current() reads
 * the environment and mounts again. ToHost walks a drive path's folded components from the drive's
 * root, taking a case-blind directory match where the exact name is missing. ToDrive picks the
 * drive with the longest matching root. Pseudo file systems and /proc, /sys and /dev never get a
 * letter.
 */
#include "platform/drive_table.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/platform_error.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace tavzip {

namespace {

// File-system types that are views of the kernel, not storage: no letter.
const std::set<std::string>& PseudoFileSystems() {
    static const std::set<std::string> types = {
        "proc",      "sysfs",     "cgroup",     "cgroup2",  "devpts",     "mqueue",     "devtmpfs",
        "debugfs",   "tracefs",   "securityfs", "pstore",   "bpf",        "configfs",   "fusectl",
        "hugetlbfs", "autofs",    "binfmt_misc", "nsfs",    "rpc_pipefs", "efivarfs",   "selinuxfs",
        "overlayfs-meta", "nfsd", "fuse.gvfsd-fuse", "fuse.portal", "ramfs-meta", "none"};
    return types;
}

// Matched exactly against the mount list's type field; FromMounts also takes any type starting
// with "nfs" as network.
const std::set<std::string>& NetworkFileSystems() {
    static const std::set<std::string> types = {"cifs", "smb3", "smbfs", "nfs", "nfs4", "fuse.sshfs",
                                                "sshfs", "9p", "ceph", "glusterfs", "afs", "davfs", "fuse.davfs"};
    return types;
}

// Matches whole components only: "/media" holds "/media" and "/media/usb" but not "/mediafiles",
// and "/" holds every absolute path. The folder must carry no trailing slash, as NormalizeHostRoot
// leaves it.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The folders the kernel fills whatever is mounted there.
bool IsKernelFolder(const std::string& path) {
    return StartsWithFolder(path, "/proc") || StartsWithFolder(path, "/sys") || StartsWithFolder(path, "/dev");
}

// "/mnt/x//" becomes "/mnt/x" and "///" becomes "/"; an empty string stays empty.
std::string NormalizeHostRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The entry of folder whose name equals name without regard to ASCII case,
// the smallest such name when there are several; empty when none.
std::string FindCaseBlind(const std::string& folder, const std::string& name) {
    // The unique_ptr closes the directory on every return. Choosing the smallest matching name by
    // byte order makes the result independent of readdir's order when, say, CAT.DBF and cat.dbf
    // both exist.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return std::string();
    std::string best;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        if (SameText(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    return best;
}

// lstat rather than stat, so a dangling symbolic link still counts as present under its exact
// name.
bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Reads the sysfs removable flag of the device's own folder, then of its parent, so a partition
// such as sdb1 can take the flag of its whole disk. A name outside /dev/, an unresolvable one, or
// one without a readable flag counts as not removable.
bool DeviceIsRemovable(const std::string& device) {
    if (device.compare(0, 5, "/dev/") != 0) return false;
    const std::string name = device.substr(5);
    char resolved[PATH_MAX];
    if (!realpath(("/sys/class/block/" + name).c_str(), resolved)) return false;
    for (const std::string& folder : {std::string(resolved), std::string(resolved) + "/.."}) {
        std::ifstream in(folder + "/removable");
        int flag = 0;
        if (in >> flag) return flag == 1;
    }
    return false;
}

std::string DecodeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash followed by three digits is read as an octal byte, so "\040" becomes 32, a
        // space; any other backslash is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size() + 0 && std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// An unreadable list yields empty text, from which FromMounts builds a table holding C: alone.
std::string ReadMountList() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

// The one table shared by Current and Reload; touched only while TableMutex is held.
std::unique_ptr<TDriveTable>& TableSlot() {
    static std::unique_ptr<TDriveTable> table;
    return table;
}

TDriveTable LoadTable() {
    const char* value = std::getenv("TAVZIP_DRIVES");
    // An empty TAVZIP_DRIVES counts as unset. An EDriveTableError from a bad setting passes out
    // through Current.
    if (value != nullptr && *value != '\0') return TDriveTable::FromSetting(value);
    return TDriveTable::FromMounts(TDriveTable::ParseMountList(ReadMountList()), DeviceIsRemovable);
}

}  // namespace

TDriveTable TDriveTable::FromSetting(const std::string& value) {
    static const std::map<std::string, TDriveType> kTypes = {
        {"fixed", TDriveType::Fixed},   {"network", TDriveType::Remote}, {"removable", TDriveType::Removable},
        {"cdrom", TDriveType::CDRom},   {"ramdisk", TDriveType::RamDisk}};
    TDriveTable table;
    size_t start = 0;
    // The <= lets an entry after the last ';' be read; once it is taken, start is size + 1 and the
    // loop ends. Empty entries, as in "C=fixed:/;;", are skipped.
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        const std::string entry = value.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        // fail always throws, so each line after a check runs only when that check passed.
        auto fail = [&entry](const std::string& why) {
            throw EDriveTableError("TAVZIP_DRIVES: bad entry \"" + entry + "\": " + why +
                                   " (expected LETTER=TYPE:HOSTPATH, TYPE one of fixed, network, removable, "
                                   "cdrom, ramdisk)");
        };
        if (entry.size() < 2 || entry[1] != '=' || !std::isalpha(static_cast<unsigned char>(entry[0])))
            fail("it must begin with a drive letter and \"=\"");
        // The search starts after "X=", so the first colon ends the type and later colons stay in
        // the path: "E=removable:/media/a:b" gives type removable and root "/media/a:b".
        const size_t colon = entry.find(':', 2);
        if (colon == std::string::npos) fail("the drive type must be followed by \":\"");
        const std::string typeName = entry.substr(2, colon - 2);
        const auto type = kTypes.find(typeName);
        // Type names must be lower case; only the drive letter is case-folded.
        if (type == kTypes.end()) fail("unknown drive type \"" + typeName + "\"");
        const std::string root = entry.substr(colon + 1);
        if (root.empty() || root[0] != '/') fail("the host folder must be an absolute path");
        TDrive drive;
        drive.Letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
        drive.Type = type->second;
        drive.HostRoot = NormalizeHostRoot(root);
        // The check comes after upper-casing, so "c=..." and "C=..." count as the same drive.
        if (table.Find(drive.Letter) != nullptr) fail(std::string("drive ") + drive.Letter + ": is given twice");
        table.drives_.push_back(drive);
    }
    if (table.drives_.empty()) throw EDriveTableError("TAVZIP_DRIVES: \"" + value + "\" names no drive");
    // Drives() lists letters in order whatever order the setting gave them.
    std::sort(table.drives_.begin(), table.drives_.end(),
              [](const TDrive& a, const TDrive& b) { return a.Letter < b.Letter; });
    return table;
}

std::vector<TMountEntry> TDriveTable::ParseMountList(const std::string& text) {
    std::vector<TMountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TMountEntry entry;
        // Lines with fewer than three fields are dropped and the fields after the third are
        // ignored. Decoding comes after splitting, so an escaped space keeps a mount point in one
        // field.
        if (fields >> entry.Device >> entry.MountPoint >> entry.FileSystemType) {
            entry.Device = DecodeMountField(entry.Device);
            entry.MountPoint = DecodeMountField(entry.MountPoint);
            mounts.push_back(entry);
        }
    }
    return mounts;
}

TDriveTable TDriveTable::FromMounts(const std::vector<TMountEntry>& mounts,
                                    const std::function<bool(const std::string&)>& isRemovableDevice) {
    // The last mount on a mount point hides the earlier ones.
    std::map<std::string, TMountEntry> byMountPoint;
    for (const TMountEntry& m : mounts) {
        const std::string point = NormalizeHostRoot(m.MountPoint);
        // Relative or empty mount points are skipped.
        if (point.empty() || point[0] != '/') continue;
        byMountPoint[point] = m;
    }
    TDriveTable table;
    // C: is always "/" and fixed, even when the list has no root mount; a root entry in the list
    // is passed over below.
    table.drives_.push_back(TDrive{'C', TDriveType::Fixed, "/"});
    char next = 'D';
    for (const auto& [point, m] : byMountPoint) {  // std::map: mount-point order
        if (point == "/") continue;
        if (PseudoFileSystems().count(m.FileSystemType) || IsKernelFolder(point)) continue;
        // Only letters D to Z are given out, so at most 23 mounts besides the root get a drive.
        // Skipped mounts use no letter, so the letters leave no gaps.
        if (next > 'Z') break;
        TDrive drive;
        drive.Letter = next++;
        drive.HostRoot = point;
        const std::string& fs = m.FileSystemType;
        // The first matching rule decides: network, then optical, then memory, then removable by
        // location or by the device query (when one is given), else fixed. Thus vfat at /media/usb
        // is removable, while tmpfs at /media/x is a RAM disk.
        if (NetworkFileSystems().count(fs) || fs.compare(0, 4, "nfs") == 0)
            drive.Type = TDriveType::Remote;
        else if (fs == "iso9660" || fs == "udf")
            drive.Type = TDriveType::CDRom;
        else if (fs == "tmpfs" || fs == "ramfs")
            drive.Type = TDriveType::RamDisk;
        else if (StartsWithFolder(point, "/media") || StartsWithFolder(point, "/run/media") ||
                 (isRemovableDevice && isRemovableDevice(m.Device)))
            drive.Type = TDriveType::Removable;
        else
            drive.Type = TDriveType::Fixed;
        table.drives_.push_back(drive);
    }
    return table;
}

const TDriveTable& TDriveTable::Current() {
    std::lock_guard<std::mutex> lock(TableMutex());
    auto& slot = TableSlot();
    // When LoadTable throws, the slot stays empty and the next call tries again.
    if (!slot) slot = std::make_unique<TDriveTable>(LoadTable());
    return *slot;
}

void TDriveTable::Reload() {
    std::lock_guard<std::mutex> lock(TableMutex());
    TableSlot().reset();
}

const TDrive* TDriveTable::Find(char letter) const {
    // Letters match without regard to case.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const TDrive& d : drives_)
        if (d.Letter == upper) return &d;
    return nullptr;
}

std::optional<std::string> TDriveTable::ToHost(const std::string& drivePath) const {
    if (drivePath.size() < 2 || drivePath[1] != ':') return std::nullopt;
    const TDrive* drive = Find(drivePath[0]);
    if (drive == nullptr) return std::nullopt;
    // Fold the components, never climbing above the drive's root.
    const std::vector<std::string> parts = FoldPathComponents(drivePath.substr(2));
    std::string host = drive->HostRoot;
    // Each component is tried under its exact name first, and the folder is scanned only when that
    // name is missing. When no case-blind match exists, the name is kept as given, so a file not
    // yet created still gets a host path.
    for (const std::string& part : parts) {
        // Avoids a doubled slash when the drive root is "/".
        std::string candidate = (host == "/" ? "/" : host + "/") + part;
        if (!PathExists(candidate)) {
            const std::string found = FindCaseBlind(host, part);
            if (!found.empty()) candidate = (host == "/" ? "/" : host + "/") + found;
        }
        host = candidate;
    }
    return host;
}

std::optional<std::string> TDriveTable::ToDrive(const std::string& hostPath) const {
    if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
    const TDrive* best = nullptr;
    // The longest root wins: with C: at "/" and D: at "/mnt/library", "/mnt/library/a/b.dbf"
    // becomes "D:\a\b.dbf", while "/home/x" becomes "C:\home\x".
    for (const TDrive& d : drives_) {
        if (StartsWithFolder(hostPath, d.HostRoot) && (best == nullptr || d.HostRoot.size() > best->HostRoot.size()))
            best = &d;
    }
    if (best == nullptr) return std::nullopt;
    std::string rest = best->HostRoot == "/" ? hostPath.substr(1) : hostPath.substr(best->HostRoot.size());
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, best->Letter) + ":\\" + rest;
}

std::vector<std::string> PseudoFileSystemMountPoints() {
    std::vector<std::string> points;
    // Reads the mount list anew on each call. A pseudo file system mounted on "/" is left out, as
    // it would hold every folder.
    for (const TMountEntry& m : TDriveTable::ParseMountList(ReadMountList())) {
        const std::string point = NormalizeHostRoot(m.MountPoint);
        if (PseudoFileSystems().count(m.FileSystemType) && point != "/") points.push_back(point);
    }
    return points;
}

bool IsPseudoFileSystemFolder(const std::string& hostPath, const std::vector<std::string>& mountPoints) {
    // Normalizing lets "/proc/" match as "/proc" does. The mount points are expected to be
    // normalized already, as PseudoFileSystemMountPoints returns them.
    const std::string path = NormalizeHostRoot(hostPath);
    if (IsKernelFolder(path)) return true;
    return std::any_of(mountPoints.begin(), mountPoints.end(),
                       [&](const std::string& point) { return StartsWithFolder(path, point); });
}

}  // namespace tavzip
