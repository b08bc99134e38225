// Folder browser contents over the drive table (see folder_tree.h).

#include "platform/folder_tree.h"

#include <cstdlib>

#include "platform/drive_table.h"
#include "platform/file_system.h"

namespace tavzip {

namespace {

// The text shown after a drive's letter for its kind; a fixed disk or any unlisted kind gets none,
// so drive D removable at /media/usb reads "D: (removable) /media/usb".
const char* KindText(TDriveType type) {
    switch (type) {
        case TDriveType::Removable: return " (removable)";
        case TDriveType::Remote: return " (network)";
        case TDriveType::CDRom: return " (CD-ROM)";
        case TDriveType::RamDisk: return " (RAM disk)";
        default: return "";
    }
}

// Appends one backslash unless the path is empty or already ends in one: "C:" becomes "C:\", "C:\"
// and "" stay as they are.
std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

}  // namespace

std::vector<TFolderTreeRoot> FolderTreeRoots() {
    std::vector<TFolderTreeRoot> roots;
    for (const TDrive& drive : TDriveTable::Current().Drives()) {  // kept in letter order
        const std::string letter(1, drive.Letter);
        roots.push_back({letter + ":\\", letter + ":" + KindText(drive.Type) + " " + drive.HostRoot});
    }
    const char* home = std::getenv("HOME");
    // Only an absolute $HOME is used; an unset or relative one adds no root.
    if (home != nullptr && *home == '/') {
        std::string host = home;
        while (host.size() > 1 && host.back() == '/') host.pop_back();
        const std::string path = DrivePathOf(host);
        // Longer than three characters leaves out a drive root such as "C:\", which is already
        // listed among the drives.
        if (!path.empty() && path.size() > 3 && DirectoryExists(path)) roots.push_back({path, path + " (home folder)"});
    }
    return roots;
}

std::vector<std::string> FolderTreeChildren(const std::string& folder) {
    std::vector<std::string> names;
    const std::string parent = WithBackslash(folder);
    // Fetched once, then every child's host path is checked against it, keeping kernel pseudo file
    // systems out of the tree.
    const std::vector<std::string> pseudo = PseudoFileSystemMountPoints();
    for (const TSearchRec& entry : FindFiles(parent + "*", faDirectory)) {  // hidden ones are left out
        if ((entry.Attr & faDirectory) == 0 || entry.Name == "." || entry.Name == "..") continue;
        if (IsPseudoFileSystemFolder(HostPathOf(parent + entry.Name), pseudo)) continue;
        names.push_back(entry.Name);
    }
    return names;
}

}  // namespace tavzip
