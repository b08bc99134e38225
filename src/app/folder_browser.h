// The folder browser the copy command and the folder button share.
//
// A platform component: a window implements Execute with a modal folder
// tree; the command-line program answers with the folder it was given; the
// tests script it. What the commands rely on lives here, the tree does not.
//
// The two commands open it for different ends: one picks where the archive
// goes (a stick, a share), the other the library's data folder. Each use,
// known by its instruction, keeps its own last folder (ExecuteFor), so the
// copy never opens inside the data folder, where one Enter would put the
// archive into the installation.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace tavzip {

class TStBrowser {
public:
    virtual ~TStBrowser() = default;

    std::string Caption = "Folder Browser";  // the browser window's title
    std::string AdditionalText;              // instruction above the folder tree
    // The selected folder: the tree opens on it, it follows every selection
    // change while the browser is open, and it keeps its value between uses.
    std::string SelectedFolder;
    // Raised after each selection change.
    std::function<void(TStBrowser& Sender)> OnSelChanged;

    // Shows the browser modally (desktop as root, file-system folders only).
    // True when the user confirmed a folder; Folder() then gives it.
    virtual bool Execute() = 0;
    // Opens the browser for one use of it, named by its instruction (which
    // becomes AdditionalText). It starts on startFolder when one is given,
    // else on the folder this use was left at last time; afterwards the
    // use keeps the folder selected last, confirmed or not. True when the
    // user confirmed a folder, as Execute.
    bool ExecuteFor(const std::string& instruction, const std::string& startFolder = "");
    // The chosen folder's full path: no trailing backslash, except a drive
    // root, which ends in one ("E:\").
    const std::string& Folder() const { return folder_; }

protected:
    // For implementations: the tree's selection moved to itemPath.
    // SelectedFolder becomes the path without a trailing backslash (a bare
    // drive gets its backslash back); then OnSelChanged runs. An empty path
    // (an item that is no file-system folder) changes nothing.
    void SelectionChanged(const std::string& itemPath);
    // For implementations: the user confirmed path.
    void SetChosenFolder(const std::string& path);

private:
    std::string folder_;
    std::map<std::string, std::string> lastFolders_;  // by instruction
};

}  // namespace tavzip
