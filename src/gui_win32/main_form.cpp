// The main window in Win32 (see main_form.h).
//
// The form and its controls are made from the main window's design
// (app/main_form_design.h), scaled to the DPI: a client area at the
// designed place in a single fixed frame with a system menu and a minimise
// box, every control at its client position and size in the design's
// order, labels without a size sized to their text. Buttons show their
// hints as tooltips; the edit fields carry theirs without showing them. The
// controls that take the focus are created in tab order, and the message
// loop gives the window the dialog keys (Tab, Alt+letter, Enter). What only
// this window adds stays here: the upper-casing style of edtID, the folder
// icon, the status bar's simple panel, and what a screen reader and the
// keyboard need: each field's caption carries a mnemonic (Alt+letter goes
// to the control after the caption) and is created just before its field,
// which names the field; the folder button's text, not drawn beside its
// picture, names it; each meter is named by its caption.
//
// Texts set by the logic are put into the edits with their change
// notification ignored, so a change the logic makes never comes back to it
// as a user edit; only the user's typing reaches TfrmMain::UserEdited.

#include "gui_win32/main_form.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include <string_view>
#include <utility>

#include "app/build_settings.h"
#include "gui_win32/authenticate_dialog.h"
#include "gui_win32/signin_dialog.h"
#include "platform/desktop_session.h"

namespace tavzip::win32 {

namespace {

constexpr int kFirstControlId = 100;

// The text a control of the design holds in this window: a field's label
// with its keyboard letter, the folder button its name (beside the
// picture, for a screen reader), as the design's accessibility table says.
std::string ShownText(const TFormControl& design) {
    for (const TAccessibleControl& reached : AccessibleControls) {
        if (reached.Label != nullptr && reached.LabelCaption != nullptr && design.Name == std::string_view(reached.Label))
            return reached.LabelCaption;
        if (reached.Label == nullptr && design.Name == std::string_view(reached.Name)) return reached.AccessibleName;
    }
    return DesignedText(design);
}

// The sign-out item's separator above it, removed and put back with it.
constexpr UINT kSignOutSeparator = TMainForm::kSignOutCommand + 0x10;

// A menu item's text shows an "&" only doubled.
std::wstring MenuText(const std::string& text) {
    std::wstring menu;
    for (const wchar_t c : WideOf(text)) {
        if (c == L'&') menu += L'&';
        menu += c;
    }
    return menu;
}

bool CommonControlsReady() {
    static const bool ready = [] {
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    return ready;
}

// Hands a message to the window it is for, with the dialog keys of the
// main window.
void Dispatch(MSG& msg) {
    HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (top && IsDialogMessageW(top, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

const wchar_t* TMainForm::ClassName() { return L"TfrmMain"; }

TMainForm::TMainForm(TMainFormSettings settings) : settings_(std::move(settings)) {
    CommonControlsReady();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    static const ATOM registered = [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &TMainForm::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = ClassName();
        return RegisterClassExW(&wc);
    }();
    (void)registered;

    const std::wstring title = WideOf(ApplicationTitle());
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, ClassName(), title.c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                              TMainFormDesign::Left, TMainFormDesign::Top, TMainFormDesign::ClientWidth,
                              TMainFormDesign::ClientHeight, nullptr, nullptr, instance, this);
    if (icon_) SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    if (smallIcon_) SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    CreateControls();
    ApplyColors();
    Layout(DpiOf(window_));

    browser_.SetOwner(window_);
    logic_ = std::make_unique<TfrmMain>(WindowServices(
        *this, browser_, settings_, [] { return std::make_unique<TfrmAuthenticate>(); },
        [] { return std::make_unique<TfrmSignIn>(); }));
    logic_->OnClose = [this] { Close(); };
    logic_->ShowAll();
}

TMainForm::~TMainForm() {
    // The logic reports to this view while it winds down; let it go first.
    logic_.reset();
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(boldFont_),
                           static_cast<HGDIOBJ>(background_)}) {
        if (object) DeleteObject(object);
    }
    for (HICON icon : {icon_, smallIcon_, folderIcon_}) {
        if (icon) DestroyIcon(icon);
    }
}

HWND TMainForm::AddChild(const TFormControl& design, const wchar_t* cls, DWORD style, DWORD exStyle) {
    const int id = kFirstControlId + static_cast<int>(children_.size());
    const int width = design.SizedByText() ? 0 : design.Width;
    const int height = design.SizedByText() ? 0 : design.Height;
    HWND control = CreateWindowExW(exStyle, cls, WideOf(ShownText(design)).c_str(), WS_CHILD | WS_VISIBLE | style,
                                   design.Left, design.Top, width, height, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    children_.push_back({&design, control});
    return control;
}

void TMainForm::CreateControls() {
    // What this window adds to a control of the design.
    const std::pair<std::string_view, DWORD> extraStyles[] = {{"edtID", ES_UPPERCASE}, {"btnSFolder", BS_ICON}};
    // One control a row of the design, in its order. Tab order is creation
    // order: the controls that take the focus stand in the design in it.
    for (const TFormControl& design : TMainFormDesign::Controls) {
        DWORD style = design.TabOrder != TFormControl::NoTabStop ? WS_TABSTOP : 0;
        if (!design.Enabled) style |= WS_DISABLED;
        for (const auto& [name, extra] : extraStyles) {
            if (name == design.Name) style |= extra;
        }
        switch (design.Kind) {
            case TControlKind::ckLabel: {
                // An "&" is drawn as it stands, unless it marks the mnemonic.
                const DWORD prefix = MnemonicOf(ShownText(design)) ? 0 : SS_NOPREFIX;
                AddChild(design, L"STATIC", style | SS_LEFT | prefix, 0);
                break;
            }
            case TControlKind::ckEdit: AddChild(design, L"EDIT", style | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE); break;
            case TControlKind::ckButton: AddChild(design, L"BUTTON", style | BS_PUSHBUTTON, 0); break;
            case TControlKind::ckMeter: {
                // Named by the caption just before it ("Item Progress").
                const std::string name = children_.empty() ? std::string() : WindowText(children_.back().Window);
                auto meter = std::make_unique<TMeterControl>(window_, name);
                children_.push_back({&design, meter->Handle()});
                (std::string_view(design.Name) == "AbMeter1" ? AbMeter1 : AbMeter2) = std::move(meter);
                break;
            }
            case TControlKind::ckStatusBar:
                statusBar_ = AddChild(design, STATUSCLASSNAMEW,
                                      style | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0);
                SendMessageW(statusBar_, SB_SIMPLE, TRUE, 0);
                break;
        }
    }
    for (int i = 0; i < kControlCount; ++i) {
        controls_[static_cast<size_t>(i)] = Control(ControlName(static_cast<TControl>(i)));
    }

    // The folder picture: the shell's small folder icon, greyed when disabled.
    SHFILEINFOW info{};
    if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)) {
        folderIcon_ = info.hIcon;
        SendMessageW(Control(TControl::btnSFolder), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(folderIcon_));
    }

    // Buttons show their hints; the edits' hints are set, not shown.
    tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    for (const TChild& child : children_) {
        if (!child.Design->ShowHint) continue;
        std::wstring text = WideOf(child.Design->Hint);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(child.Window);
        tool.lpszText = text.data();
        SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TMainForm::Layout(UINT dpi) {
    dpi_ = dpi;
    for (HFONT font : {font_, boldFont_}) {
        if (font) DeleteObject(font);
    }
    font_ = CreateFormFont(dpi);
    boldFont_ = CreateFormFont(dpi, true);
    RECT frame;
    GetWindowRect(window_, &frame);
    const bool first = !IsWindowVisible(window_);
    SetClientSize(window_, first ? Scaled(TMainFormDesign::Left, dpi) : frame.left,
                  first ? Scaled(TMainFormDesign::Top, dpi) : frame.top, Scaled(TMainFormDesign::ClientWidth, dpi),
                  Scaled(TMainFormDesign::ClientHeight, dpi), dpi);
    for (const TChild& child : children_) {
        const TFormControl& design = *child.Design;
        SendMessageW(child.Window, WM_SETFONT, reinterpret_cast<WPARAM>(design.Bold ? boldFont_ : font_), FALSE);
        if (design.SizedByText()) {
            SizeToText(child);
        } else {
            SetWindowPos(child.Window, nullptr, Scaled(design.Left, dpi), Scaled(design.Top, dpi),
                         Scaled(design.Width, dpi), Scaled(design.Height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    InvalidateRect(window_, nullptr, TRUE);
}

void TMainForm::SizeToText(const TChild& child) {
    const TFormControl& design = *child.Design;
    const bool mnemonic = !(GetWindowLongPtrW(child.Window, GWL_STYLE) & SS_NOPREFIX);
    const SIZE size =
        TextExtent(window_, design.Bold ? boldFont_ : font_, WideOf(WindowText(child.Window)), mnemonic);
    SetWindowPos(child.Window, nullptr, Scaled(design.Left, dpi_), Scaled(design.Top, dpi_), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::ApplyColors() {
    colors_ = FormColors(HighContrastOn());
    HBRUSH old = background_;
    background_ = CreateSolidBrush(colors_.Form);
    SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(background_));
    if (old) DeleteObject(old);
    for (TMeterControl* meter : {AbMeter1.get(), AbMeter2.get()}) {
        if (!meter) continue;
        meter->Meter().SetUsedColor(colors_.MeterUsed);
        meter->Meter().SetUnusedColor(colors_.MeterUnused);
    }
    InvalidateRect(window_, nullptr, TRUE);
}

void TMainForm::RefreshSignOutItem(HMENU menu) {
    DeleteMenu(menu, kSignOutCommand, MF_BYCOMMAND);
    DeleteMenu(menu, kSignOutSeparator, MF_BYCOMMAND);
    if (!logic_ || !logic_->SignOutOffered()) return;
    AppendMenuW(menu, MF_SEPARATOR, kSignOutSeparator, nullptr);
    AppendMenuW(menu, MF_STRING, kSignOutCommand, MenuText(logic_->SignOutCaption()).c_str());
}

TMainForm::TChild* TMainForm::Child(HWND window) {
    for (TChild& child : children_) {
        if (child.Window == window) return &child;
    }
    return nullptr;
}

HWND TMainForm::Control(const std::string& name) const {
    for (const TChild& child : children_) {
        if (name == child.Design->Name) return child.Window;
    }
    return nullptr;
}

std::string TMainForm::Hint(const std::string& name) const {
    for (const TChild& child : children_) {
        if (name == child.Design->Name) return child.Design->Hint;
    }
    return std::string();
}

std::string TMainForm::StatusBarText() const {
    // The simple panel's text is asked for by its own index; status bars
    // that keep it as their first part answer for index 0 instead.
    for (const WPARAM part : {static_cast<WPARAM>(SB_SIMPLEID), static_cast<WPARAM>(0)}) {
        const LRESULT length = SendMessageW(statusBar_, SB_GETTEXTLENGTHW, part, 0);
        if (LOWORD(length) == 0) continue;
        std::wstring text(static_cast<size_t>(LOWORD(length)) + 1, L'\0');
        SendMessageW(statusBar_, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
        return Utf8Of(std::wstring(text.c_str()));
    }
    return std::string();
}

void TMainForm::FormCreate() { logic_->RunFormCreate(); }

void TMainForm::Show(int showCommand) {
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
}

int TMainForm::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
    return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        reinterpret_cast<TMainForm*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT TMainForm::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
        case WM_CTLCOLORSTATIC: {
            // Labels on the form's background.
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, colors_.Form);
            SetTextColor(dc, colors_.Text);
            return reinterpret_cast<LRESULT>(background_);
        }
        case WM_CTLCOLORBTN: return reinterpret_cast<LRESULT>(background_);
        case WM_ERASEBKGND: {
            // The window's own brush: the class's is shared by every form.
            RECT client;
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
            return 1;
        }
        // High contrast turned on or off, or the scheme's colours changed.
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE: ApplyColors(); break;
        case WM_INITMENUPOPUP:
            if (HIWORD(lParam)) RefreshSignOutItem(reinterpret_cast<HMENU>(wParam));  // the system menu
            break;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == kSignOutCommand) {
                if (logic_) logic_->RunClick(&TfrmMain::SignOutClick);
                return 0;
            }
            break;
        case WM_SETCURSOR:
            if (hourglass_) {
                ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            Layout(HIWORD(wParam));
            return 0;
        }
        // Keyboard focus as a dialog keeps it: the SCIS ID field (first in
        // the tab order) at first, and after a message box or dialog the
        // control that had it before.
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(window_, focus)) focus_ = focus;
            } else if (!HIWORD(wParam)) {
                RestoreFocus();
            }
            return 0;
        case WM_SETFOCUS: RestoreFocus(); return 0;
        // The dialog keys (Tab, a caption's Alt+letter) ask the window to
        // move the focus, as the dialog manager does for a dialog.
        case WM_NEXTDLGCTL: {
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
            if (target && IsChild(window_, target)) {
                SetFocus(target);
                if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
            }
            return 0;
        }
        case WM_CLOSE: Close(); return 0;
        case WM_DESTROY:
            if (settings_.QuitOnClose) PostQuitMessage(0);
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            break;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void TMainForm::RestoreFocus() {
    HWND target = focus_;
    if (!target || !IsWindow(target) || !IsWindowEnabled(target) || !IsWindowVisible(target))
        target = Control(TControl::edtID);
    if (target) SetFocus(target);
}

void TMainForm::Command(int id, int code, HWND control) {
    if (!logic_ || !control) return;
    const TChild* child = Child(control);
    if (!child) return;
    if (code == EN_CHANGE) {
        if (showingText_ > 0) return;
        for (TControl edit : {TControl::edtID, TControl::edtWeb, TControl::edtData}) {
            if (Control(edit) == control) logic_->UserEdited(edit, WindowText(control));
        }
        return;
    }
    if (code != BN_CLICKED) return;
    (void)id;
    const std::pair<TControl, TCommandResult (TfrmMain::*)()> commands[] = {
        {TControl::btnSFolder, &TfrmMain::btnSFolderClick}, {TControl::btnCheck, &TfrmMain::btnCheckClick},
        {TControl::btnZip, &TfrmMain::btnZipClick},         {TControl::btnSend, &TfrmMain::btnSendClick},
        {TControl::btnWeb, &TfrmMain::btnWebClick},         {TControl::btnCopy, &TfrmMain::btnCopyClick},
    };
    for (const auto& [button, handler] : commands) {
        if (Control(button) == control) {
            logic_->RunClick(handler);
            return;
        }
    }
    if (Control(TControl::btnClose) == control) logic_->btnCloseClick();
}

void TMainForm::Close() {
    if (!window_) return;
    if (logic_ && !logic_->RequestClose()) return;
    DestroyWindow(window_);
}

// ---- TMainWindowView ------------------------------------------------------

void TMainForm::ControlChanged(TControl control, const std::string& text, bool enabled) {
    HWND window = Control(control);
    if (!window) return;
    wchar_t cls[16] = L"";
    GetClassNameW(window, cls, 16);
    if (lstrcmpiW(cls, L"EDIT") == 0) {
        if (WindowText(window) != text) {
            ++showingText_;
            SetWindowTextW(window, WideOf(text).c_str());
            --showingText_;
        }
    } else if (lstrcmpiW(cls, L"STATIC") == 0) {
        SetWindowTextW(window, WideOf(text).c_str());
        if (const TChild* child = Child(window)) SizeToText(*child);
    }
    // Buttons keep their designed captions. A control that loses its
    // enabled state with the focus hands the focus to the SCIS ID field, so
    // the keyboard is never left on a dead control; a button greyed while
    // its command runs takes it back when enabled again, unless the user
    // has moved it meanwhile.
    if ((IsWindowEnabled(window) != FALSE) != enabled) {
        const bool hadFocus = !enabled && GetFocus() == window;
        EnableWindow(window, enabled);
        const HWND field = Control(TControl::edtID);
        if (hadFocus) {
            SetFocus(field);
            focusLent_ = window;
        } else if (enabled && window == focusLent_) {
            focusLent_ = nullptr;
            if (GetFocus() == field) SetFocus(window);
        }
    }
}

void TMainForm::CaptionChanged(const std::string& caption) { SetWindowTextW(window_, WideOf(caption).c_str()); }

void TMainForm::StatusTextChanged(const std::string& text) {
    SendMessageW(statusBar_, SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS, reinterpret_cast<LPARAM>(WideOf(text).c_str()));
}

void TMainForm::RepaintStatusBar() {
    RedrawWindow(statusBar_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void TMainForm::MeterChanged(TMeter meter, int percent) { Meter(meter).SetPercent(percent); }

void TMainForm::SetCursor(TCursorShape cursor) {
    hourglass_ = cursor == TCursorShape::crHourGlass;
    ::SetCursor(LoadCursorW(nullptr, hourglass_ ? IDC_WAIT : IDC_ARROW));
}

void TMainForm::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that ends on it
            return;
        }
        Dispatch(msg);
    }
}

void TMainForm::Beep() { MessageBeep(MB_OK); }

int TMainForm::Box(const std::string& caption, const std::string& text, UINT flags) {
    return MessageBoxW(window_, MessageBoxText(text).c_str(), WideOf(caption).c_str(), flags);
}

void TMainForm::ShowMessage(const std::string& text) { Box(ApplicationTitle(), text, MB_OK); }

void TMainForm::ShowErrorMessage(const std::string& text) { Box("Error", text, MB_OK | MB_ICONERROR); }

bool TMainForm::ShowQuestion(const std::string& text) {
    return Box(ApplicationTitle(), text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TMainForm::ShowMessageBox(const std::string& caption, const std::string& text) { Box(caption, text, MB_OK); }

void TMainForm::ShowException(const std::string& message) { Box(ApplicationTitle(), message, MB_OK | MB_ICONERROR); }

}  // namespace tavzip::win32
