// The mail authentication dialog in Win32: a user name, a password (each
// character shown as "*"), OK and Cancel, in a fixed dialog frame.
//
// A fresh dialog is made for every send: both fields start empty and OK
// starts disabled; ledUserChange enables OK exactly when both fields hold
// at least one character (blanks count). Enter presses OK when it is
// enabled, Escape and the window frame's close cancel. Only a dialog closed
// with OK hands its two texts to the caller. Made without owner, the dialog
// still keeps the program's other windows disabled while it is open.
#pragma once

#include <string>

#include "app/credentials_dialog.h"
#include "platform/windows_api.h"

namespace tavzip::win32 {

class TfrmAuthenticate : public TCredentialsDialog {
public:
    // Control identifiers; OK and Cancel are the dialog manager's own.
    static constexpr int idOK = IDOK;
    static constexpr int idCancel = IDCANCEL;
    static constexpr int idUser = 101;
    static constexpr int idPassword = 102;
    static constexpr int idBevel = 103;
    static constexpr int idUserLabel = 104;
    static constexpr int idPasswordLabel = 105;

    TfrmAuthenticate() = default;
    ~TfrmAuthenticate() override;
    TfrmAuthenticate(const TfrmAuthenticate&) = delete;
    TfrmAuthenticate& operator=(const TfrmAuthenticate&) = delete;

    bool GetCredentials(std::string& user, std::string& password) override;

    // The dialog window while it is shown, else null (the tests drive it).
    HWND Handle() const { return window_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ledUserChange();

    HWND window_ = nullptr;
    HWND tooltips_ = nullptr;
    HFONT font_ = nullptr;
    std::string user_;
    std::string password_;
};

}  // namespace tavzip::win32
