// Colours, fonts, DPI and texts of the Win32 windows (see form_style.h).
//
// The per-monitor DPI functions came with Windows 10; they are looked up
// at run time, so the program still starts on older systems, where the
// whole desktop has one DPI.

#include "gui_win32/form_style.h"

#include <algorithm>

namespace tavzip::win32 {

namespace {

template <typename T>
T UserFunction(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

}  // namespace

COLORREF ColorOf(TAbColor color) {
    switch (color) {
        case clBtnFace: return GetSysColor(COLOR_BTNFACE);
        case clBtnShadow: return GetSysColor(COLOR_BTNSHADOW);
        case clBtnHighlight: return GetSysColor(COLOR_BTNHIGHLIGHT);
        default: break;
    }
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

UINT DpiOf(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = UserFunction<TGetDpiForWindow>("GetDpiForWindow");
    if (window && getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window)) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

HFONT CreateFormFont(UINT dpi, bool bold) {
    return CreateFontW(-MulDiv(TMainFormDesign::FontSize, static_cast<int>(dpi), 72), 0, 0, 0,
                       bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       WideOf(TMainFormDesign::FontName).c_str());
}

void SetClientSize(HWND window, int left, int top, int width, int height, UINT dpi) {
    using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = UserFunction<TAdjustForDpi>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, width, height};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (adjustForDpi) {
        adjustForDpi(&frame, style, FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    SetWindowPos(window, nullptr, left, top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreDialog(HWND dialog, int width, int height, UINT dpi) {
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame{0, 0, Scaled(width, dpi), Scaled(height, dpi)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, w, h, SWP_NOZORDER);
}

HWND MakeDialogControl(HWND dialog, HFONT font, UINT dpi, const wchar_t* cls, const wchar_t* text, DWORD style,
                       DWORD exStyle, int id, int x, int y, int cx, int cy) {
    HWND control = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, Scaled(x, dpi), Scaled(y, dpi),
                                   Scaled(cx, dpi), Scaled(cy, dpi), dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    return Utf8Of(text.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

std::wstring MessageBoxText(const std::string& text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        lines += text[i];
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) lines += '\n';
    }
    return WideOf(lines);
}

SIZE TextExtent(HWND window, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L"" : text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (text.empty()) {
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        r.bottom = metrics.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

std::vector<DWORD> EmptyDialogTemplate(const wchar_t* caption) {
    std::vector<WORD> words;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
    words.push_back(LOWORD(style));
    words.push_back(HIWORD(style));
    words.push_back(0);  // extended style
    words.push_back(0);
    words.push_back(0);  // no controls
    for (int i = 0; i < 4; ++i) words.push_back(0);  // x, y, cx, cy
    words.push_back(0);                              // no menu
    words.push_back(0);                              // the dialog class
    for (const wchar_t* c = caption; *c; ++c) words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::copy(words.begin(), words.end(), reinterpret_cast<WORD*>(aligned.data()));
    return aligned;
}

TThreadWindowsDisabled::TThreadWindowsDisabled() {
    EnumThreadWindows(GetCurrentThreadId(), &TThreadWindowsDisabled::Disable, reinterpret_cast<LPARAM>(this));
}

TThreadWindowsDisabled::~TThreadWindowsDisabled() {
    for (HWND window : disabled_) EnableWindow(window, TRUE);
}

BOOL CALLBACK TThreadWindowsDisabled::Disable(HWND window, LPARAM data) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        reinterpret_cast<TThreadWindowsDisabled*>(data)->disabled_.push_back(window);
    }
    return TRUE;
}

}  // namespace tavzip::win32
