// Folder browser: the path rules shared by every implementation.

#include "app/folder_browser.h"

namespace tavzip {

namespace {

// Drops one trailing backslash; a bare drive ("E:") gets it back.
std::string WithoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.size() == 2 && path[1] == ':') path += '\\';
    return path;
}

}  // namespace

void TStBrowser::SelectionChanged(const std::string& itemPath) {
    // An item without a path in the file system (a shell folder such as the
    // computer or the network) is no folder to pick: the last one stays.
    if (itemPath.empty()) return;
    SelectedFolder = WithoutTrailingBackslash(itemPath);
    if (OnSelChanged) OnSelChanged(*this);
}

bool TStBrowser::ExecuteFor(const std::string& instruction, const std::string& startFolder) {
    AdditionalText = instruction;
    std::string& last = lastFolders_[instruction];
    SelectedFolder = startFolder.empty() ? last : WithoutTrailingBackslash(startFolder);
    const bool confirmed = Execute();
    last = SelectedFolder;
    return confirmed;
}

void TStBrowser::SetChosenFolder(const std::string& path) { folder_ = WithoutTrailingBackslash(path); }

}  // namespace tavzip
