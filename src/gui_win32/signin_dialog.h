// The sign-in dialog in Win32: while the user signs in to the mail
// provider in the browser, a small window says "Sign in to MAILBOX in your
// browser", shows the address alone in a read-only field (to select, or to
// copy with "Copy address", when no browser opened), and offers Cancel
// and, where the provider allows it, "Use a code instead"; with a code it
// says "To sign in, open URL and enter the code CODE", shows the page's
// address the same way and the code large, in a spaced monospace face,
// with "Copy code". The dialog grows to its texts: the sentence wraps and
// the address field is as tall as its lines.
//
// The dialog is modeless on the dialog manager, with the program's other
// windows disabled while it is open; the sign-in's wait ticks the thread's
// pending messages between its slices, so the main window stays painted.
// Cancel (also Escape and the frame's close) cancels that wait; "Use a code
// instead" is answered through CodeChosen.
#pragma once

#include <string>

#include "platform/windows_api.h"
#include "signin/signin.h"

namespace tavzip::win32 {

class TThreadWindowsDisabled;

class TfrmSignIn : public TSignInPrompt {
public:
    static constexpr int idCancel = IDCANCEL;
    static constexpr int idStep = 201;
    static constexpr int idAddress = 202;
    static constexpr int idUseCode = 203;
    static constexpr int idAddressLabel = 204;
    static constexpr int idCopyAddress = 205;
    static constexpr int idCode = 206;
    static constexpr int idCopyCode = 207;

    TfrmSignIn();
    ~TfrmSignIn() override;
    TfrmSignIn(const TfrmSignIn&) = delete;
    TfrmSignIn& operator=(const TfrmSignIn&) = delete;

    void ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) override;
    void ShowCode(const std::string& text, const std::string& page, const std::string& code, TWait& wait) override;
    bool CodeChosen() const override { return codeChosen_; }
    // Dispatches the thread's pending messages, the dialog's keys included.
    void Pump();

    // The dialog window while it is shown, else null (the tests drive it).
    HWND Handle() const { return window_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Open();
    void CreateControls();
    // Shows the step's texts and the controls it has, and sizes the dialog
    // to them.
    void ShowStep(const std::string& text, const std::string& address, const std::string& code, bool codeOffered);
    void Arrange();
    void DrawCode(const DRAWITEMSTRUCT& item);
    void Copy(int fieldId);

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HFONT codeFont_ = nullptr;
    TThreadWindowsDisabled* others_ = nullptr;
    void Cancel();
    TWait* wait_ = nullptr;  // the sign-in's, while a step is shown
    bool codeChosen_ = false;
};

}  // namespace tavzip::win32
