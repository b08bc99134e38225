// The shell's folder browser (see folder_browser.h).
//
// The new-style browser needs COM on the calling thread; Execute starts it
// for its own run when the thread has not. Paths come back from the shell
// as item lists and are read with SHGetPathFromIDListW; an item that is no
// file-system folder has no path, and its empty one changes no selection.

#include "gui_win32/folder_browser.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

namespace tavzip::win32 {

namespace {

std::string PathOfItem(LPCITEMIDLIST item) {
    wchar_t path[MAX_PATH] = L"";
    if (!item || !SHGetPathFromIDListW(item, path)) return std::string();
    return Utf8Of(std::wstring(path));
}

void CentreOnScreen(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int CALLBACK TShellFolderBrowser::Callback(HWND window, UINT message, LPARAM lParam, LPARAM data) {
    auto* self = reinterpret_cast<TShellFolderBrowser*>(data);
    switch (message) {
        case BFFM_INITIALIZED: {
            self->dialog_ = window;
            // The title says what the folder is for, as the prompt above
            // the tree does: a school picks among many windows by title.
            SetWindowTextW(window, WideOf(self->AdditionalText.empty() ? self->Caption : self->AdditionalText).c_str());
            CentreOnScreen(window);
            if (!self->SelectedFolder.empty()) {
                const std::wstring start = WideOf(self->SelectedFolder);
                SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start.c_str()));
            }
            break;
        }
        case BFFM_SELCHANGED:
            self->SelectionChanged(PathOfItem(reinterpret_cast<LPCITEMIDLIST>(lParam)));
            break;
        default: break;
    }
    return 0;
}

bool TShellFolderBrowser::Execute() {
    const HRESULT com = OleInitialize(nullptr);
    const std::wstring text = WideOf(AdditionalText);
    BROWSEINFOW info{};
    info.hwndOwner = owner_;
    info.lpszTitle = text.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &TShellFolderBrowser::Callback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
    dialog_ = nullptr;
    std::string path;
    if (chosen) {
        path = PathOfItem(chosen);
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) OleUninitialize();
    if (path.empty()) return false;
    SetChosenFolder(path);
    return true;
}

}  // namespace tavzip::win32
