// The sign-in dialog (see signin_dialog.h). Client area 420 x 150 at 96
// dots per inch, centred on the work area: the step at 12,12 (396 x 40),
// the address at 12,56 (396 x 48, read-only, wrapping), "Use a code
// instead" at 12,116 (140 x 25) and Cancel at 333,116 (75 x 25).

#include "gui_win32/signin_dialog.h"

#include <vector>

#include "gui_win32/form_style.h"

namespace tavzip::win32 {

TfrmSignIn::TfrmSignIn() = default;

TfrmSignIn::~TfrmSignIn() {
    if (window_) DestroyWindow(window_);
    delete others_;
    if (font_) DeleteObject(font_);
}

void TfrmSignIn::Open() {
    if (window_) return;
    others_ = new TThreadWindowsDisabled();
    const std::vector<DWORD> dialogTemplate = EmptyDialogTemplate(L"Mail Sign-in");
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                               nullptr, &TfrmSignIn::DialogProc, reinterpret_cast<LPARAM>(this));
    if (window_) ShowWindow(window_, SW_SHOW);
}

void TfrmSignIn::ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) {
    Open();
    if (!window_) return;
    SetDlgItemTextW(window_, idStep, WideOf(text).c_str());
    SetDlgItemTextW(window_, idAddress, WideOf("If no browser opens, go to: " + url).c_str());
    ShowWindow(GetDlgItem(window_, idUseCode), codeOffered ? SW_SHOW : SW_HIDE);
    wait_ = &wait;
    codeChosen_ = false;
    Pump();
}

void TfrmSignIn::ShowCode(const std::string& text, TWait& wait) {
    Open();
    if (!window_) return;
    SetDlgItemTextW(window_, idStep, WideOf(text).c_str());
    SetDlgItemTextW(window_, idAddress, L"");
    ShowWindow(GetDlgItem(window_, idUseCode), SW_HIDE);
    wait_ = &wait;
    codeChosen_ = false;
    Pump();
}

void TfrmSignIn::Cancel() {
    if (wait_ != nullptr) wait_->Cancel();
    if (window_) ShowWindow(window_, SW_HIDE);
}

void TfrmSignIn::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop
            Cancel();
            break;
        }
        if (window_ && IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

INT_PTR CALLBACK TfrmSignIn::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TfrmSignIn*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->CreateControls();
        return TRUE;
    }
    auto* self = reinterpret_cast<TfrmSignIn*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == idUseCode && HIWORD(wParam) == BN_CLICKED) {
                self->codeChosen_ = true;
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                self->Cancel();
                return TRUE;
            }
            break;
        case WM_CLOSE:
            self->Cancel();
            return TRUE;
        case WM_DESTROY: self->window_ = nullptr; break;
        default: break;
    }
    return FALSE;
}

void TfrmSignIn::CreateControls() {
    const UINT dpi = DpiOf(window_);
    font_ = CreateFormFont(dpi);

    // Client area 420 x 150, centred on the screen's work area.
    CentreDialog(window_, 420, 150, dpi);
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int id, int x, int y,
                    int cx, int cy) {
        return MakeDialogControl(window_, font_, dpi, cls, text, style, exStyle, id, x, y, cx, cy);
    };
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, idCancel, 333, 116, 75, 25);
    make(L"BUTTON", L"Use a code instead", WS_TABSTOP | BS_PUSHBUTTON, 0, idUseCode, 12, 116, 140, 25);
    make(L"EDIT", L"", WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, idAddress, 12, 56, 396, 48);
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, idStep, 12, 12, 396, 40);
}

}  // namespace tavzip::win32
