#include "window_test_support.h"

#include <commctrl.h>

#include <map>

namespace tavzip::testing {

namespace {

std::map<UINT_PTR, TModalResponder*>& Responders() {
    static std::map<UINT_PTR, TModalResponder*> responders;
    return responders;
}

std::map<UINT_PTR, std::function<void()>*>& Samplers() {
    static std::map<UINT_PTR, std::function<void()>*> samplers;
    return samplers;
}

struct TFound {
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectVisibleDialogs(HWND window, LPARAM data) {
    wchar_t cls[16] = L"";
    GetClassNameW(window, cls, 16);
    if (IsWindowVisible(window) && lstrcmpW(cls, L"#32770") == 0)
        reinterpret_cast<TFound*>(data)->Windows.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChildren(HWND window, LPARAM data) {
    reinterpret_cast<TFound*>(data)->Windows.push_back(window);
    return TRUE;
}

std::vector<HWND> ChildrenOf(HWND window) {
    TFound found;
    EnumChildWindows(window, &CollectChildren, reinterpret_cast<LPARAM>(&found));
    return found.Windows;
}

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t cls[32] = L"";
    GetClassNameW(window, cls, 32);
    return lstrcmpiW(cls, name) == 0;
}

}  // namespace

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    return Utf8Of(text.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

void TypeText(HWND control, const std::string& text) {
    for (wchar_t c : WideOf(text)) SendMessageW(control, WM_CHAR, c, 1);
}

void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TFontSeen FontOf(HWND control) {
    TFontSeen seen;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    if (!font || !GetObjectW(font, sizeof(logFont), &logFont)) return seen;
    seen.Face = Utf8Of(std::wstring(logFont.lfFaceName));
    seen.Height = logFont.lfHeight;
    seen.Bold = logFont.lfWeight >= FW_BOLD;
    return seen;
}

std::string TooltipOf(HWND tooltips, HWND owner, HWND control) {
    wchar_t buffer[256] = L"";
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = buffer;
    if (!SendMessageW(tooltips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return std::string();
    tool.lpszText = buffer;
    SendMessageW(tooltips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return Utf8Of(std::wstring(buffer));
}

TModalResponder::TModalResponder(std::function<void(HWND)> onModal) : onModal_(std::move(onModal)) {
    timer_ = SetTimer(nullptr, 0, 10, &TModalResponder::Tick);
    Responders()[timer_] = this;
}

TModalResponder::~TModalResponder() {
    KillTimer(nullptr, timer_);
    Responders().erase(timer_);
}

void CALLBACK TModalResponder::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto found = Responders().find(id);
    if (found != Responders().end()) found->second->Poll();
}

void TModalResponder::Poll() {
    if (polling_) return;  // a handler's own message loop ticks too
    TFound dialogs;
    EnumThreadWindows(GetCurrentThreadId(), &CollectVisibleDialogs, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs.Windows) {
        if (dialog == handled_ || !IsWindowEnabled(dialog)) continue;
        handled_ = dialog;
        const std::string title = TextOf(dialog);
        if (title != "Mail Authentication" && title != "Folder Browser") {
            TSeenBox box{title, "", false};
            for (HWND child : ChildrenOf(dialog)) {
                if (!IsClass(child, L"Static") || !IsWindowVisible(child)) continue;
                if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    box.HasIcon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
                } else if (!TextOf(child).empty()) {
                    box.Text = TextOf(child);
                }
            }
            Boxes.push_back(box);
            const bool question = GetDlgItem(dialog, IDYES) != nullptr;
            SendMessageW(dialog, WM_COMMAND, question ? (AnswerYes ? IDYES : IDNO) : IDOK, 0);
            return;
        }
        ModalTitles.push_back(title);
        polling_ = true;
        if (onModal_) onModal_(dialog);
        polling_ = false;
        if (IsWindow(dialog) && IsWindowVisible(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
}

TSampler::TSampler(std::function<void()> sample) : sample_(std::move(sample)) {
    timer_ = SetTimer(nullptr, 0, 10, &TSampler::Tick);
    Samplers()[timer_] = &sample_;
}

TSampler::~TSampler() {
    KillTimer(nullptr, timer_);
    Samplers().erase(timer_);
}

void CALLBACK TSampler::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto found = Samplers().find(id);
    if (found != Samplers().end()) (*found->second)();
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace tavzip::testing
