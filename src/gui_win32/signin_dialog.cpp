// The sign-in dialog (see signin_dialog.h). Client area 420 wide at 96
// dots per inch, as tall as the step needs, centred on the work area; top
// down, 12 from the edges: the sentence (wrapping), the address's caption,
// the address field (read-only, wrapping, as tall as its lines up to
// eight) with "Copy address" under its right end, the code with "Copy
// code", then "Use a code instead" on the left and Cancel on the right.
// Parts a step lacks are hidden and take no room.

#include "gui_win32/signin_dialog.h"

#include <algorithm>
#include <vector>

#include "gui_win32/form_style.h"

namespace tavzip::win32 {

// Every handle and pointer member starts null, so the destructor and Open work before anything has
// been created.
TfrmSignIn::TfrmSignIn() = default;

// The window is destroyed before the fonts are deleted, since its controls hold those fonts
// through WM_SETFONT until they are destroyed. Deleting others_ undoes whatever its construction
// did to the thread's other windows.
TfrmSignIn::~TfrmSignIn() {
    if (window_) DestroyWindow(window_);
    delete others_;
    for (HFONT font : {font_, codeFont_}) {
        if (font) DeleteObject(font);
    }
}

void TfrmSignIn::Open() {
    // Open does nothing while a dialog window exists, so each step reuses the same window.
    if (window_) return;
    others_ = new TThreadWindowsDisabled();
    const std::vector<DWORD> dialogTemplate = EmptyDialogTemplate(L"Mail Sign-in");
    // The template builds an empty dialog with no owner. window_ is set in WM_INITDIALOG rather
    // than from the return value, so it stays null if creation fails.
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                               nullptr, &TfrmSignIn::DialogProc, reinterpret_cast<LPARAM>(this));
    if (window_) ShowWindow(window_, SW_SHOW);
}

// No code is passed, so the code parts are hidden and the caption reads "If no browser opens, go
// to:". codeChosen_ is reset so a click from an earlier step does not carry over. Pump then
// dispatches what is pending, so the new step is painted before the call returns.
void TfrmSignIn::ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) {
    Open();
    if (!window_) return;
    ShowStep(text, url, "", codeOffered);
    wait_ = &wait;
    codeChosen_ = false;
    Pump();
}

// codeOffered is false here, so "Use a code instead" is hidden while a code is shown.
void TfrmSignIn::ShowCode(const std::string& text, const std::string& page, const std::string& code, TWait& wait) {
    Open();
    if (!window_) return;
    ShowStep(text, page, code, false);
    wait_ = &wait;
    codeChosen_ = false;
    Pump();
}

void TfrmSignIn::ShowStep(const std::string& text, const std::string& address, const std::string& code,
                          bool codeOffered) {
    SetDlgItemTextW(window_, idStep, WideOf(text).c_str());
    SetDlgItemTextW(window_, idAddressLabel, code.empty() ? L"If no browser opens, go to:" : L"Page to open:");
    SetDlgItemTextW(window_, idAddress, WideOf(address).c_str());
    SetDlgItemTextW(window_, idCode, WideOf(code).c_str());
    // The step text and Cancel are always shown. The other controls follow whether the address or
    // code is empty, or the codeOffered flag. Visibility must be set before Arrange, which lays
    // out by it.
    const std::pair<int, bool> shown[] = {
        {idAddressLabel, !address.empty()}, {idAddress, !address.empty()}, {idCopyAddress, !address.empty()},
        {idCode, !code.empty()},           {idCopyCode, !code.empty()},   {idUseCode, codeOffered},
    };
    for (const auto& [id, show] : shown) ShowWindow(GetDlgItem(window_, id), show ? SW_SHOW : SW_HIDE);
    Arrange();
}

// Cancel hides the dialog without destroying it and keeps wait_. The sign-in learns of the cancel
// only through its wait.
void TfrmSignIn::Cancel() {
    if (wait_ != nullptr) wait_->Cancel();
    if (window_) ShowWindow(window_, SW_HIDE);
}

// The loop drains the queue without blocking and returns once no message is pending.
void TfrmSignIn::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // WM_QUIT is posted again so the main loop still sees it and ends. The sign-in is
            // cancelled and pumping stops.
            PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop
            Cancel();
            break;
        }
        // IsDialogMessageW gives the modeless dialog its keys: Tab between stops, and Escape sent
        // as IDCANCEL.
        if (window_ && IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

INT_PTR CALLBACK TfrmSignIn::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is the this pointer passed to CreateDialogIndirectParamW. window_ is set before
    // CreateControls, which needs it.
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TfrmSignIn*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->CreateControls();
        return TRUE;
    }
    auto* self = reinterpret_cast<TfrmSignIn*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that come before WM_INITDIALOG find no pointer yet; FALSE leaves them to the dialog
    // manager.
    if (!self) return FALSE;
    switch (message) {
        case WM_DRAWITEM:
            // Only the code static is owner-drawn, so only its WM_DRAWITEM is handled here.
            if (wParam == idCode) {
                self->DrawCode(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            break;
        case WM_COMMAND:
            // Both copy buttons share one path; each button is mapped to the field it copies.
            if ((LOWORD(wParam) == idCopyAddress || LOWORD(wParam) == idCopyCode) && HIWORD(wParam) == BN_CLICKED) {
                self->Copy(LOWORD(wParam) == idCopyAddress ? idAddress : idCode);
                return TRUE;
            }
            if (LOWORD(wParam) == idUseCode && HIWORD(wParam) == BN_CLICKED) {
                // The click is only recorded; the sign-in reads it through CodeChosen.
                self->codeChosen_ = true;
                return TRUE;
            }
            // The Cancel button's id is IDCANCEL, so this handles the button and Escape alike.
            if (LOWORD(wParam) == IDCANCEL) {
                self->Cancel();
                return TRUE;
            }
            break;
        case WM_CLOSE:
            // Handling WM_CLOSE keeps the window, which is only hidden, so a later step can reuse
            // it.
            self->Cancel();
            return TRUE;
        // window_ is cleared so Open creates a fresh dialog and the destructor does not destroy
        // the window twice.
        case WM_DESTROY: self->window_ = nullptr; break;
        default: break;
    }
    return FALSE;
}

void TfrmSignIn::CreateControls() {
    const UINT dpi = DpiOf(window_);
    font_ = CreateFormFont(dpi);
    codeFont_ = CreateCodeFont(dpi, 18);
    // Created in tab order, each caption just before its field; Arrange
    // places them.
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int id) {
        // Every control starts at zero size; Arrange sets the real places.
        return MakeDialogControl(window_, font_, dpi, cls, text, style, exStyle, id, 0, 0, 0, 0);
    };
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, idStep);
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, idAddressLabel);
    make(L"EDIT", L"", WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE, idAddress);
    make(L"BUTTON", L"Copy address", WS_TABSTOP | BS_PUSHBUTTON, 0, idCopyAddress);
    HWND code = make(L"STATIC", L"", SS_OWNERDRAW | SS_NOPREFIX, 0, idCode);
    // The code field gets the large code font instead of the form font. FALSE asks for no redraw
    // yet.
    SendMessageW(code, WM_SETFONT, reinterpret_cast<WPARAM>(codeFont_), FALSE);
    make(L"BUTTON", L"Copy code", WS_TABSTOP | BS_PUSHBUTTON, 0, idCopyCode);
    make(L"BUTTON", L"Use a code instead", WS_TABSTOP | BS_PUSHBUTTON, 0, idUseCode);
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, idCancel);
    Arrange();
}

// Width 396 plus two margins of 12 gives the 420-wide client area at 96 dpi. y runs down the
// dialog, and each place call puts a control at the current y.
void TfrmSignIn::Arrange() {
    const UINT dpi = DpiOf(window_);
    const int margin = Scaled(12, dpi);
    const int width = Scaled(396, dpi);
    const int buttonHeight = Scaled(25, dpi);
    int y = margin;
    const auto item = [&](int id) { return GetDlgItem(window_, id); };
    const auto place = [&](int id, int x, int w, int h) {
        SetWindowPos(item(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const auto textOf = [&](int id) { return WideOf(WindowText(item(id))); };

    const int step = WrappedTextHeight(window_, font_, textOf(idStep), width);
    place(idStep, margin, width, step);
    y += step + Scaled(10, dpi);
    // IsWindowVisible is also false for every control while the dialog itself is hidden.
    if (IsWindowVisible(item(idAddress))) {
        const int caption = TextExtent(window_, font_, textOf(idAddressLabel)).cy;
        place(idAddressLabel, margin, width, caption);
        y += caption + Scaled(3, dpi);
        // The field's lines as the edit breaks them inside its borders and
        // margins; eight at most, the rest scrolls.
        const DWORD margins = static_cast<DWORD>(SendMessageW(item(idAddress), EM_GETMARGINS, 0, 0));
        const int frame = 2 * GetSystemMetrics(SM_CXEDGE);
        const int inner = width - frame - LOWORD(margins) - HIWORD(margins);
        // "Ag" measures a line with both a tall and a low letter. For example, a wrapped height of
        // 48 with 16-pixel lines gives 3 lines; an empty text clamps up to 1, and long text clamps
        // down to 8.
        const int lineHeight = TextExtent(window_, font_, L"Ag").cy;
        const int lines = std::clamp(WrappedTextHeight(window_, font_, textOf(idAddress), inner) / lineHeight, 1, 8);
        // The edit's two edges and 2 scaled pixels are added so the last line is not clipped.
        const int field = lines * lineHeight + 2 * GetSystemMetrics(SM_CYEDGE) + Scaled(2, dpi);
        place(idAddress, margin, width, field);
        y += field + Scaled(4, dpi);
        // The 100-wide copy button sits flush with the field's right end.
        place(idCopyAddress, margin + width - Scaled(100, dpi), Scaled(100, dpi), buttonHeight);
        y += buttonHeight + Scaled(10, dpi);
    }
    if (IsWindowVisible(item(idCode))) {
        // The code field is the code font's text height plus 12 scaled pixels of padding.
        const int code = TextExtent(window_, codeFont_, textOf(idCode)).cy + Scaled(12, dpi);
        place(idCode, margin, width, code);
        y += code + Scaled(4, dpi);
        place(idCopyCode, margin + width - Scaled(100, dpi), Scaled(100, dpi), buttonHeight);
        y += buttonHeight + Scaled(10, dpi);
    }
    y += Scaled(4, dpi);
    // The bottom row is placed even when "Use a code instead" is hidden; Cancel is right-aligned
    // on the same row.
    place(idUseCode, margin, Scaled(140, dpi), buttonHeight);
    place(idCancel, margin + width - Scaled(75, dpi), Scaled(75, dpi), buttonHeight);
    // y becomes the client height. With no address and no code at 96 dpi, it is 12 + step + 10 + 4
    // + 25 + 12.
    y += buttonHeight + margin;
    CentreDialogClient(window_, width + 2 * margin, y);
    // The whole client area is redrawn, because controls have moved and hidden ones leave stale
    // pixels.
    InvalidateRect(window_, nullptr, TRUE);
}

void TfrmSignIn::DrawCode(const DRAWITEMSTRUCT& item) {
    // Centred, with room between the letters, so each is read apart.
    const std::wstring code = WideOf(WindowText(item.hwndItem));
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    // Owner drawing paints the whole rectangle, so the background is filled first with the button
    // face colour.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, codeFont_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetTextCharacterExtra(dc, Scaled(6, DpiOf(window_)));
    DrawTextW(dc, code.c_str(), static_cast<int>(code.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The character spacing and the font are put back, since the DC is lent by the system for this
    // drawing only.
    SetTextCharacterExtra(dc, 0);
    SelectObject(dc, old);
}

// Copies whatever text the field holds at the moment of the click.
void TfrmSignIn::Copy(int fieldId) { CopyToClipboard(window_, WindowText(GetDlgItem(window_, fieldId))); }

}  // namespace tavzip::win32
