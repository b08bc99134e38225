/*
 * Drives and reads back native Win32 controls for window tests, and answers modal windows from
 * inside the message loop of a running command. TModalResponder and TSampler each start a thread
 * timer and store themselves in a file-static map under the timer's id, so their static Tick
 * callbacks can find the object. Each stays reachable until its destructor kills the timer and
 * erases its entry. On each tick, a responder's Poll lists the thread's visible dialogs, records
 * and answers message boxes itself, and passes any other modal window to onModal. TStatusWatch
 * subclasses the status bar to log each text along with the cursor and meters of that moment, and
 * the tree and browser helpers select a folder by repeated attempts.
 */
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "support/temp_drive.h"

namespace tavzip::testing {

namespace {

// A function-local static shared by every responder on the thread. It is keyed by the id SetTimer
// returned, because a thread timer's callback receives only that id and no object pointer.
std::map<UINT_PTR, TModalResponder*>& Responders() {
    static std::map<UINT_PTR, TModalResponder*> responders;
    return responders;
}

// Maps a sampler's timer id to the address of its sample_ member, so Tick can call the function
// without the TSampler itself.
std::map<UINT_PTR, std::function<void()>*>& Samplers() {
    static std::map<UINT_PTR, std::function<void()>*> samplers;
    return samplers;
}

struct TFound {
    std::vector<HWND> Windows;
};

// Callback for EnumThreadWindows: keeps visible windows of the standard dialog class "#32770". A
// longer class name is cut to 15 characters and then never matches.
BOOL CALLBACK CollectVisibleDialogs(HWND window, LPARAM data) {
    wchar_t cls[16] = L"";
    GetClassNameW(window, cls, 16);
    if (IsWindowVisible(window) && lstrcmpW(cls, L"#32770") == 0)
        reinterpret_cast<TFound*>(data)->Windows.push_back(window);
    return TRUE;
}

// EnumChildWindows also visits children of children, so this collects every descendant, not only
// direct children.
BOOL CALLBACK CollectChildren(HWND window, LPARAM data) {
    reinterpret_cast<TFound*>(data)->Windows.push_back(window);
    return TRUE;
}

std::vector<HWND> ChildrenOf(HWND window) {
    TFound found;
    EnumChildWindows(window, &CollectChildren, reinterpret_cast<LPARAM>(&found));
    return found.Windows;
}

// Compares class names ignoring case; a class name longer than 31 characters is truncated and will
// not match.
bool IsClass(HWND window, const wchar_t* name) {
    wchar_t cls[32] = L"";
    GetClassNameW(window, cls, 32);
    return lstrcmpiW(cls, name) == 0;
}

// A message box: a dialog that is neither the authentication dialog nor a
// folder browser (whose title says what the folder is for; its tree tells
// it apart).
bool IsMessageBox(HWND dialog) {
    // The authentication dialog is recognised only by its caption, so a changed caption would get
    // it answered as a message box.
    if (TextOf(dialog) == "Mail Authentication") return false;
    for (HWND child : ChildrenOf(dialog)) {
        if (IsClass(child, WC_TREEVIEWW)) return false;
    }
    return true;
}

}  // namespace

// Allocates length + 1 so the terminating null fits. Only the characters actually copied are
// converted, and a failed copy returning 0 gives an empty string.
std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    return Utf8Of(text.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

void TypeText(HWND control, const std::string& text) {
    // lParam 1 is a repeat count of one. Each character passes through the control's own WM_CHAR
    // handling, so filtering and change notifications run as they do for typing.
    for (wchar_t c : WideOf(text)) SendMessageW(control, WM_CHAR, c, 1);
}

void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // GetWindowRect gives screen coordinates; mapping both corners (the RECT as two POINTs) gives
    // a control that sits 12 pixels inside its parent's client edge a left of 12.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TFontSeen FontOf(HWND control) {
    TFontSeen seen;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    // WM_GETFONT returns null for a control drawing with the system font; then every field keeps
    // its default (empty faces, zero heights, false flags).
    if (!font || !GetObjectW(font, sizeof(logFont), &logFont)) return seen;
    seen.Face = Utf8Of(std::wstring(logFont.lfFaceName));
    seen.Height = logFont.lfHeight;
    seen.Bold = logFont.lfWeight >= FW_BOLD;
    // The LOGFONT shows what was asked for. Selecting the font into the control's DC and reading
    // the face and metrics back shows what the font mapper actually chose.
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, face);
    seen.DrawnFace = Utf8Of(std::wstring(face));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    seen.Outline = (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    // tmHeight includes internal leading; removing it gives the em height, the positive
    // counterpart of a negative lfHeight.
    seen.EmHeight = metrics.tmHeight - metrics.tmInternalLeading;
    seen.DrawnBold = metrics.tmWeight >= FW_BOLD;
    // Restores the previous object before releasing the DC, so the font is not left selected in
    // it.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return seen;
}

void ExpectFormFont(const TFontSeen& font, int dpi) {
    EXPECT_TRUE(font.Face == "Microsoft Sans Serif" || font.Face == TMainFormDesign::FontName ||
                font.Face == "Tahoma")
        << font.Face;
    EXPECT_EQ(font.DrawnFace, font.Face) << "the face asked for is the face drawn";
    EXPECT_TRUE(font.Outline) << "an outline face grows with the DPI";
    // A negative lfHeight requests em height. With a FontSize of 8 at 96 DPI, MulDiv(8, 96, 72)
    // rounds 10.67 to 11, so Height must be -11 and EmHeight 11.
    EXPECT_EQ(font.Height, -MulDiv(TMainFormDesign::FontSize, dpi, 72)) << "8 points at " << dpi << " DPI";
    EXPECT_EQ(font.EmHeight, MulDiv(TMainFormDesign::FontSize, dpi, 72)) << "drawn at that size";
}

std::string TooltipOf(HWND tooltips, HWND owner, HWND control) {
    wchar_t buffer[256] = L"";
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND makes uId the control's handle, so only tools registered by window handle are
    // found.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = buffer;
    // The query returns zero when the tooltip window holds no such tool, which yields the empty
    // string.
    if (!SendMessageW(tooltips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return std::string();
    // Points lpszText at the buffer again before asking for the text; TTM_GETTEXTW copies at most
    // 256 characters into it.
    tool.lpszText = buffer;
    SendMessageW(tooltips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return Utf8Of(std::wstring(buffer));
}

TModalResponder::TModalResponder(std::function<void(HWND)> onModal) : onModal_(std::move(onModal)) {
    timer_ = SetTimer(nullptr, 0, 10, &TModalResponder::Tick);
    // The id SetTimer returned becomes the map key; the object must not move while registered,
    // which the deleted copy operations help ensure.
    Responders()[timer_] = this;
}

TModalResponder::~TModalResponder() {
    // The timer is killed before the entry is erased, so no later tick can reach a destroyed
    // responder.
    KillTimer(nullptr, timer_);
    Responders().erase(timer_);
}

void CALLBACK TModalResponder::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto found = Responders().find(id);
    // An id missing from the map, such as a tick for a timer just killed, is ignored.
    if (found != Responders().end()) found->second->Poll();
}

void TModalResponder::Poll() {
    if (polling_) return;  // a handler's own message loop ticks too
    TFound dialogs;
    EnumThreadWindows(GetCurrentThreadId(), &CollectVisibleDialogs, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs.Windows) {
        // handled_ stops one dialog from being answered twice while it closes. A disabled dialog
        // is the owner of a newer modal window, so only the enabled one on top is answered.
        if (dialog == handled_ || !IsWindowEnabled(dialog)) continue;
        handled_ = dialog;
        const std::string title = TextOf(dialog);
        if (IsMessageBox(dialog)) {
            TSeenBox box{title, "", false};
            for (HWND child : ChildrenOf(dialog)) {
                if (!IsClass(child, L"Static") || !IsWindowVisible(child)) continue;
                // SS_TYPEMASK isolates the static's type. The icon static tells whether the box
                // shows an icon; the last non-empty text static gives the message text.
                if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    box.HasIcon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
                } else if (!TextOf(child).empty()) {
                    box.Text = TextOf(child);
                }
            }
            Boxes.push_back(box);
            // Only a box with a Yes button counts as a question and gets Yes or No according to
            // AnswerYes; every other box gets IDOK. Only one dialog is handled per tick.
            const bool question = GetDlgItem(dialog, IDYES) != nullptr;
            SendMessageW(dialog, WM_COMMAND, question ? (AnswerYes ? IDYES : IDNO) : IDOK, 0);
            return;
        }
        ModalTitles.push_back(title);
        // While onModal runs, its own waits dispatch further ticks; polling_ makes those ticks
        // return at once, so there is no nested answering.
        polling_ = true;
        if (onModal_) onModal_(dialog);
        polling_ = false;
        // Posted rather than sent, so the cancel arrives after this tick unwinds, and only if
        // onModal left the dialog open and visible.
        if (IsWindow(dialog) && IsWindowVisible(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
}

TSampler::TSampler(std::function<void()> sample) : sample_(std::move(sample)) {
    timer_ = SetTimer(nullptr, 0, 10, &TSampler::Tick);
    // Stores the address of the member, valid while the sampler lives.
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
    // Drains only what is already queued and returns as soon as the queue is empty, without
    // waiting for new messages.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TStatusWatch::TStatusWatch(win32::TMainForm& form) : form_(form) {
    // Subclass id 1 with this as reference data; the destructor removes the same pair through
    // form_, so the form must outlive the watch.
    SetWindowSubclass(form.Control("stbStatus"), &TStatusWatch::Proc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TStatusWatch::~TStatusWatch() { RemoveWindowSubclass(form_.Control("stbStatus"), &TStatusWatch::Proc, 1); }

LRESULT CALLBACK TStatusWatch::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
    // The status bar handles the message first, so the text is already shown when Moments records
    // it and OnText runs.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == SB_SETTEXTW) {
        auto* self = reinterpret_cast<TStatusWatch*>(data);
        const std::string text = Utf8Of(std::wstring(reinterpret_cast<const wchar_t*>(lParam)));
        // Captures the cursor and both meters at the instant the text changes, e.g. whether the
        // hourglass showed during a step.
        self->Moments.push_back({text, GetCursor() == LoadCursorW(nullptr, IDC_WAIT),
                                 self->form_.Meter(TMeter::AbMeter1).Percent(),
                                 self->form_.Meter(TMeter::AbMeter2).Percent()});
        if (self->OnText) self->OnText(text);
    }
    return result;
}

HWND ButtonOf(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::wstring TreeItemText(HWND tree, HTREEITEM item) {
    wchar_t label[MAX_PATH] = L"";
    TVITEMW data{};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = label;
    data.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return label;
}

HTREEITEM FindTreeItem(HWND tree, HTREEITEM parent, const std::wstring& text, bool deep) {
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                                                         reinterpret_cast<LPARAM>(parent)));
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        const std::wstring label = TreeItemText(tree, item);
        const size_t length = label.size();
        // A text starting with '(' names a drive and must match the label's end, so "(T:)" finds
        // "Data (T:)"; any other text must equal the whole label, ignoring case.
        const bool isDrive = !text.empty() && text.front() == L'(';
        if (isDrive ? length >= text.size() && _wcsicmp(label.c_str() + length - text.size(), text.c_str()) == 0
                    : _wcsicmp(label.c_str(), text.c_str()) == 0)
            return item;
        // Recurses only into children already inserted; a collapsed, unfilled branch is not
        // searched.
        if (deep)
            if (const HTREEITEM found = FindTreeItem(tree, item, text, true)) return found;
    }
    return nullptr;
}

void ClickInTree(HWND tree, const std::string& folder) {
    // The drive item comes from the folder's first two characters, e.g. "T:" of "T:\A\B"; at = 3
    // then skips "T:\".
    HTREEITEM item = FindTreeItem(tree, nullptr, L"(" + WideOf(folder.substr(0, 2)) + L")", true);
    size_t at = 3;
    while (item != nullptr && at < folder.size()) {
        // end is the next backslash or the string's end. For "T:\A\B" the steps take "A" (3 to 4)
        // and then "B" (5 to 6).
        const size_t end = std::min(folder.find('\\', at), folder.size());
        // Expands before searching, so the shell has inserted the children the next lookup needs.
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        item = FindTreeItem(tree, item, WideOf(folder.substr(at, end - at)), false);
        at = end + 1;
    }
    // If any step fails, item is null and nothing is selected.
    if (item != nullptr) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void SelectInBrowser(HWND browser, const TStBrowser& state, const std::string& folder) {
    const std::wstring path = WideOf(folder);
    const HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
    // GetTickCount64 does not wrap, so the 15-second deadline is a plain comparison.
    const ULONGLONG giveUpAt = GetTickCount64() + 15000;
    for (int attempt = 0; state.SelectedFolder != folder && GetTickCount64() < giveUpAt; ++attempt) {
        // Even attempts, and every attempt when no tree exists, send the browser's message; odd
        // attempts click the tree.
        if (attempt % 2 == 0 || tree == nullptr)
            SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
        else
            ClickInTree(tree, folder);
        if (state.SelectedFolder == folder) break;
        // Pumping lets the browser process the selection and report it into state before the next
        // check.
        PumpMessages();
        Sleep(25);
    }
}

TRunnerMailServer::TRunnerMailServer() {
    const char* port = std::getenv("TAVZIP_AIOSMTPD_PORT");
    const char* folder = std::getenv("TAVZIP_AIOSMTPD_OUT");
    // Both variables must be set; otherwise Port stays 0 and Folder stays empty. atoi gives 0 for
    // a non-numeric port.
    if (port && folder) {
        Port = std::atoi(port);
        Folder = folder;
    }
}

std::string TRunnerMailServer::Summary(int index) const {
    const std::string path = Folder + "\\" + std::to_string(index) + ".summary";
    // Checks every 20 ms up to 500 times (about 10 s) for the file to appear, then reads it
    // whether or not it appeared.
    for (int i = 0; i < 500 && GetFileAttributesW(WideOf(path).c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
    return ReadHostFile(path);
}

}  // namespace tavzip::testing
