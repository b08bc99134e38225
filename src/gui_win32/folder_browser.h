// The folder browser on screen: the shell's own folder dialog
// (SHBrowseForFolderW), with the desktop as root and file-system folders
// only, the additional text (what the folder is for) as its title and
// above the tree; the caption is the title of a browser without one.
//
// It opens on the browser's SelectedFolder and reports every move of its
// selection (BFFM_SELCHANGED) through TStBrowser::SelectionChanged, so the
// main window's status bar follows the selection while it is open. It is
// modal to the owner window and centred on the screen.
#pragma once

#include "app/folder_browser.h"
#include "platform/windows_api.h"

namespace tavzip::win32 {

class TShellFolderBrowser : public TStBrowser {
public:
    explicit TShellFolderBrowser(HWND owner = nullptr) : owner_(owner) {}
    void SetOwner(HWND owner) { owner_ = owner; }

    bool Execute() override;

    // The browser window while Execute runs, else null (the tests drive it).
    HWND Dialog() const { return dialog_; }

private:
    static int CALLBACK Callback(HWND window, UINT message, LPARAM lParam, LPARAM data);

    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
};

}  // namespace tavzip::win32
