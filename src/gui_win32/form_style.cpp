// Colours, fonts, DPI and texts of the Win32 windows (see form_style.h).
//
// The per-monitor DPI functions came with Windows 10; they are looked up
// at run time, so the program still starts on older systems, where the
// whole desktop has one DPI.

#include "gui_win32/form_style.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace tavzip::win32 {

namespace {

template <typename T>
T UserFunction(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

}  // namespace

COLORREF ColorOf(TAbColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

TFormColors FormColors(bool highContrast) {
    if (!highContrast) {
        return {kSkyBlue, GetSysColor(COLOR_WINDOWTEXT), TMainFormDesign::MeterUsedColor,
                TMainFormDesign::MeterUnusedColor};
    }
    return {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT), SystemColor(COLOR_HIGHLIGHT),
            SystemColor(COLOR_BTNFACE)};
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

namespace {

// The family name inside the font file the device context draws with; a
// face drawn in place of another (a substitute) has its own.
std::wstring DrawnFamily(HDC dc) {
    const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size == 0) return std::wstring();
    std::vector<char> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (!GetOutlineTextMetricsW(dc, size, metrics)) return std::wstring();
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<size_t>(metrics->otmpFamilyName)));
}

// Whether the system draws face from outlines at every size: a font of that
// family is there, not another put in its place, and it has glyph outlines
// (TrueType's or CFF's), not only bitmaps of a few sizes, as some fonts in
// a TrueType file have.
bool IsOutlineFace(const std::wstring& face) {
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
    if (!font) return false;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    wchar_t drawn[LF_FACESIZE] = L"";
    GetTextFaceW(screen, LF_FACESIZE, drawn);
    const auto table = [](const char (&tag)[5]) {
        return static_cast<DWORD>(tag[0]) | static_cast<DWORD>(tag[1]) << 8 | static_cast<DWORD>(tag[2]) << 16 |
               static_cast<DWORD>(tag[3]) << 24;
    };
    const bool outline = lstrcmpiW(drawn, face.c_str()) == 0 && lstrcmpiW(DrawnFamily(screen).c_str(), face.c_str()) == 0 &&
                         (GetFontData(screen, table("glyf"), 0, nullptr, 0) != GDI_ERROR ||
                          GetFontData(screen, table("CFF "), 0, nullptr, 0) != GDI_ERROR);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return outline;
}

// The first of candidates that the system has as outlines; empty if none.
std::wstring FirstOutlineFace(std::initializer_list<std::wstring> candidates) {
    for (const std::wstring& candidate : candidates) {
        if (IsOutlineFace(candidate)) return candidate;
    }
    return std::wstring();
}

}  // namespace

const std::wstring& FormFontFace() {
    // The designed face's outline counterpart on Windows; the designed face
    // where a system has it as outlines; else Tahoma, the outline face that
    // took its place in the system's own dialogs, with near its metrics
    // (Wine's "MS Sans Serif" is bitmaps in a TrueType file).
    static const std::wstring face = [] {
        const std::wstring designed = WideOf(TMainFormDesign::FontName);
        const std::wstring outline = FirstOutlineFace({L"Microsoft Sans Serif", designed, L"Tahoma"});
        return outline.empty() ? designed : outline;
    }();
    return face;
}

HFONT CreateCodeFont(UINT dpi, int points) {
    // Windows' console faces, else the common one of Linux desktops, which
    // Wine takes from its host; else whatever fixed-pitch outline the
    // system picks.
    static const std::wstring face =
        FirstOutlineFace({L"Consolas", L"Courier New", L"Lucida Console", L"DejaVu Sans Mono"});
    return CreateFontW(-MulDiv(points, static_cast<int>(dpi), 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, face.c_str());
}

HFONT CreateFormFont(UINT dpi, bool bold) {
    // Outline faces only: the bitmap face of the same name would not grow
    // with the DPI.
    return CreateFontW(-MulDiv(TMainFormDesign::FontSize, static_cast<int>(dpi), 72), 0, 0, 0,
                       bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, FormFontFace().c_str());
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
    CentreDialogClient(dialog, Scaled(width, dpi), Scaled(height, dpi));
}

void CentreDialogClient(HWND dialog, int width, int height) {
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame{0, 0, width, height};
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

SIZE TextExtent(HWND window, HFONT font, const std::wstring& text, bool mnemonic) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L"" : text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | (mnemonic ? 0 : DT_NOPREFIX));
    if (text.empty()) {
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        r.bottom = metrics.tmHeight;
    } else {
        // An outline letter may reach past its advance ("4" in a small
        // face): the label must be wide enough for what is drawn.
        ABC last{};
        if (GetCharABCWidthsW(dc, text.back(), text.back(), &last) && last.abcC < 0) r.right -= last.abcC;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int WrappedTextHeight(HWND window, HFONT font, const std::wstring& text, int width) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return r.bottom - r.top;
}

bool CopyToClipboard(HWND window, const std::string& text) {
    const std::wstring wide = WideOf(text);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (!memory) return false;
    if (void* place = GlobalLock(memory)) {
        std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, static_cast<wchar_t*>(place));
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(window)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!copied) GlobalFree(memory);  // else the clipboard owns it
    return copied;
}

std::string WithMnemonic(const std::string& caption, char letter) {
    if (caption.find('&') != std::string::npos) return caption;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // The letter where it begins a word ("SCIS &ID"), else where it first stands.
    size_t at = std::string::npos;
    for (size_t i = 0; i < caption.size() && at == std::string::npos; ++i) {
        if (lower(caption[i]) == lower(letter) && (i == 0 || caption[i - 1] == ' ')) at = i;
    }
    if (at == std::string::npos) at = caption.find_first_of(std::string{lower(letter), static_cast<char>(std::toupper(
                                                                  static_cast<unsigned char>(letter)))});
    if (at == std::string::npos) return caption;
    std::string marked = caption;
    marked.insert(at, 1, '&');
    return marked;
}

char MnemonicOf(const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
        ++i;  // "&&" is a plain "&"
    }
    return 0;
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
