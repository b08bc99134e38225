// TAbFolderScope: makes a folder the process's current folder for the life of
// a scope and restores the previous one afterwards, also when an exception
// passes. An empty folder leaves the current folder alone. A folder that
// cannot be made current raises the host's input/output error (code 3, path
// not found).
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/platform_error.h"

namespace tavzip {

class TAbFolderScope {
public:
    explicit TAbFolderScope(const std::string& folder) : previous_(GetCurrentDir()) {
        if (folder.empty()) return;
        if (!SetCurrentDir(folder)) throw EPlatformError("Cannot change the current folder to " + folder, 3);
        changed_ = true;
    }
    ~TAbFolderScope() {
        if (changed_) SetCurrentDir(previous_);
    }
    TAbFolderScope(const TAbFolderScope&) = delete;
    TAbFolderScope& operator=(const TAbFolderScope&) = delete;

private:
    std::string previous_;
    bool changed_ = false;
};

}  // namespace tavzip
