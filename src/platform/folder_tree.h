// What a folder browser offers: the top level of the tree (the drives of
// the drive table in letter order, then the user's home folder) and the
// folders below a folder. Everything is named by drive paths; folders of
// the kernel's pseudo file systems (/proc, /sys, /dev and the like) and
// hidden folders are never offered.
#pragma once

#include <string>
#include <vector>

namespace tavzip {

struct TFolderTreeRoot {
    std::string Path;  // drive path: "D:\" for a drive, "C:\home\ann" for the home folder
    std::string Text;  // what the tree shows: "D: (removable) /media/usb", "C:\home\ann (home folder)"
};

// The drives in letter order, each as "X:" with its kind where it is not a
// fixed disk ("(removable)", "(network)", "(CD-ROM)", "(RAM disk)") and its
// host folder; then the home folder ($HOME) when a drive holds it and it is
// not a drive's root.
std::vector<TFolderTreeRoot> FolderTreeRoots();

// Names of the folders directly below folder (a drive path), in name order.
std::vector<std::string> FolderTreeChildren(const std::string& folder);

}  // namespace tavzip
