// The mail authentication dialog (see authenticate_dialog.h).
//
// The dialog runs on the dialog manager (DialogBoxIndirectParamW), which
// gives the default and cancel buttons their keys and the fields their tab
// order. Its template is empty; the controls are created at their designed
// pixel places, scaled to the DPI: client area 401 x 214, a framed bevel at
// 8,8 (385 x 161), the user-name edit at 80,40 (297 x 21), the password
// edit at 80,96 (177 x 21), each with its caption on its left, OK at
// 123,180 and Cancel at 203,180 (75 x 25). Tab order is OK, Cancel, user
// name, password; the user-name field holds the focus when the dialog
// opens. The two hints show as tooltips over the edits.

#include "gui_win32/authenticate_dialog.h"

#include <commctrl.h>

#include <vector>

#include "gui_win32/form_style.h"

namespace tavzip::win32 {

TfrmAuthenticate::~TfrmAuthenticate() {
    if (font_) DeleteObject(font_);
}

bool TfrmAuthenticate::GetCredentials(std::string& user, std::string& password) {
    // The program's windows stay disabled while the dialog is open, as
    // under any modal window of the program.
    INT_PTR result = IDCANCEL;
    {
        TThreadWindowsDisabled others;
        const std::vector<DWORD> dialogTemplate = EmptyDialogTemplate(WideOf(TAuthenticateRules::Caption).c_str());
        result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                         reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), nullptr,
                                         &TfrmAuthenticate::DialogProc, reinterpret_cast<LPARAM>(this));
    }
    window_ = nullptr;
    if (result != IDOK) return false;
    user = user_;
    password = password_;
    return true;
}

INT_PTR CALLBACK TfrmAuthenticate::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TfrmAuthenticate*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->CreateControls();
        SetFocus(GetDlgItem(window, idUser));
        return FALSE;  // the focus is set
    }
    auto* self = reinterpret_cast<TfrmAuthenticate*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) == EN_CHANGE && (id == idUser || id == idPassword)) {
                self->ledUserChange();
                return TRUE;
            }
            if (id == IDOK && HIWORD(wParam) == BN_CLICKED) {
                if (!IsWindowEnabled(GetDlgItem(window, IDOK))) return TRUE;  // Enter with OK disabled
                self->user_ = WindowText(GetDlgItem(window, idUser));
                self->password_ = WindowText(GetDlgItem(window, idPassword));
                EndDialog(window, IDOK);
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(window, IDCANCEL);
                return TRUE;
            }
            break;
        }
        case WM_CLOSE: EndDialog(window, IDCANCEL); return TRUE;
        case WM_DESTROY:
            if (self->tooltips_) DestroyWindow(self->tooltips_);
            self->tooltips_ = nullptr;
            break;
        default: break;
    }
    return FALSE;
}

void TfrmAuthenticate::CreateControls() {
    const UINT dpi = DpiOf(window_);
    font_ = CreateFormFont(dpi);
    HINSTANCE instance = GetModuleHandleW(nullptr);

    // Client area 401 x 214, centred on the screen's work area.
    CentreDialog(window_, 401, 214, dpi);
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int id, int x, int y,
                    int cx, int cy) {
        return MakeDialogControl(window_, font_, dpi, cls, text, style, exStyle, id, x, y, cx, cy);
    };
    // Created in tab order; the bevel and the captions take no focus. Each
    // caption comes just before its edit, on its left, three pixels away
    // and centred on it: that names the edit to a screen reader, and the
    // caption's mnemonic (Alt+U, Alt+P) goes to it.
    HWND ok = make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, idOK, 123, 180, 75, 25);
    EnableWindow(ok, FALSE);
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, idCancel, 203, 180, 75, 25);
    struct TField {
        const char* Caption;
        char Mnemonic;
        int LabelId, EditId;
        int Left, Top, Width;
        DWORD Style;
    };
    const TField fields[] = {
        {TAuthenticateRules::UserLabel, 'u', idUserLabel, idUser, 80, 40, 297, 0},
        {TAuthenticateRules::PasswordLabel, 'p', idPasswordLabel, idPassword, 80, 96, 177, ES_PASSWORD},
    };
    HWND edits[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        const TField& field = fields[i];
        const std::wstring caption = WideOf(WithMnemonic(field.Caption, field.Mnemonic));
        const SIZE size = TextExtent(window_, font_, caption, true);
        const int editHeight = Scaled(21, dpi);
        HWND label = CreateWindowExW(0, L"STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT,
                                     Scaled(field.Left, dpi) - Scaled(3, dpi) - size.cx,
                                     Scaled(field.Top, dpi) + (editHeight - size.cy) / 2, size.cx, size.cy, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(field.LabelId)), instance, nullptr);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        edits[i] = make(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | field.Style, WS_EX_CLIENTEDGE, field.EditId,
                        field.Left, field.Top, field.Width, 21);
    }
    HWND user = edits[0];
    HWND password = edits[1];
    SendMessageW(password, EM_SETPASSWORDCHAR, L'*', 0);
    make(L"STATIC", L"", SS_ETCHEDFRAME, 0, idBevel, 8, 8, 385, 161);
    SendMessageW(window_, DM_SETDEFID, IDOK, 0);

    // The hints, shown.
    tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                instance, nullptr);
    const std::pair<HWND, const char*> hints[] = {{user, TAuthenticateRules::UserHint},
                                                  {password, TAuthenticateRules::PasswordHint}};
    for (const auto& [edit, hint] : hints) {
        std::wstring text = WideOf(hint);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(edit);
        tool.lpszText = text.data();
        SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TfrmAuthenticate::ledUserChange() {
    const bool enabled = TAuthenticateRules::OkEnabled(WindowText(GetDlgItem(window_, idUser)),
                                                       WindowText(GetDlgItem(window_, idPassword)));
    EnableWindow(GetDlgItem(window_, IDOK), enabled);
}

}  // namespace tavzip::win32
