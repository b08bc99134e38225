// The main window in Win32: the controls of the form at their designed
// places, shown through the window logic TfrmMain.
//
// TfrmMain holds the program's state and runs the commands; this class is
// its view (TMainWindowView). It creates the native controls, forwards what
// the user types and clicks to the logic, and shows what the logic reports:
// control texts and states, the caption, the status bar, the meters, the
// hourglass cursor, message boxes and the beep. The folder browser and the
// authentication dialog it hands to the logic are the shell's browser and
// the Win32 dialog.
//
// The window's system menu carries "Sign out of MAILBOX" while the logic
// offers a sign-out (looked at each time the menu opens). With high
// contrast on, the form, its labels and meters take the system's colours,
// also when the setting changes while the window is open.
//
// The meters let pending messages through while an archive is written, so
// the user can click in the middle of a command. The logic ignores a
// command started while another runs; closing the window is held back the
// same way and carried out once the running command has returned, because
// closing would destroy the archive the command is writing.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form_design.h"
#include "app/main_window.h"
#include "gui_win32/folder_browser.h"
#include "gui_win32/form_style.h"
#include "gui_win32/meter_control.h"
#include "platform/windows_api.h"

namespace tavzip::win32 {

// What the program or a test may put in place of the host's defaults.
struct TMainFormSettings : TMainWindowSettings {
    // Whether closing the window ends the message loop (the program's
    // window does; a test's windows do not).
    bool QuitOnClose = false;
};

class TMainForm : public TMainWindowView {
public:
    // Creates the window (hidden) and its controls.
    explicit TMainForm(TMainFormSettings settings = {});
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Window creation: runs the logic's FormCreate (drive scan, archive
    // list, caption, data folder check). The program calls it before the
    // window is shown.
    void FormCreate();
    void Show(int showCommand = SW_SHOWNORMAL);

    HWND Handle() const { return window_; }
    TfrmMain& Logic() { return *logic_; }
    TShellFolderBrowser& Browser() { return browser_; }
    // Whether the window has been closed (destroyed).
    bool Closed() const { return window_ == nullptr; }

    // A control by its name on the form ("btnZip", "Label3", "stbStatus",
    // "AbMeter1"); null for an unknown name.
    HWND Control(const std::string& name) const;
    HWND Control(TControl control) const { return controls_[static_cast<size_t>(control)]; }
    // The hint of a control, shown as a tooltip (buttons) or only set
    // (edits); empty when it has none.
    std::string Hint(const std::string& name) const;
    TMeterControl& Meter(TMeter meter) { return meter == TMeter::AbMeter1 ? *AbMeter1 : *AbMeter2; }
    // The status bar's text as the status bar holds it.
    std::string StatusBarText() const;
    // The tooltip window of the buttons.
    HWND Tooltips() const { return tooltips_; }
    // The colours the form paints with now.
    const TFormColors& Colors() const { return colors_; }

    // The system menu's sign-out item, by its command.
    static constexpr UINT kSignOutCommand = 0x0110;

    // Runs the message loop until the window closes; returns the exit code.
    int Run();

    // ---- TMainWindowView -------------------------------------------------
    void ControlChanged(TControl control, const std::string& text, bool enabled) override;
    void CaptionChanged(const std::string& caption) override;
    void StatusTextChanged(const std::string& text) override;
    void RepaintStatusBar() override;
    void MeterChanged(TMeter meter, int percent) override;
    void SetCursor(TCursorShape cursor) override;
    void ProcessMessages() override;
    void Beep() override;
    void ShowMessage(const std::string& text) override;
    void ShowErrorMessage(const std::string& text) override;
    bool ShowQuestion(const std::string& text) override;
    void ShowMessageBox(const std::string& caption, const std::string& text) override;
    void ShowException(const std::string& message) override;

    // The window class name ("TfrmMain").
    static const wchar_t* ClassName();

private:
    // A control of the form and the row of the design it is made from.
    struct TChild {
        const TFormControl* Design = nullptr;
        HWND Window = nullptr;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND AddChild(const TFormControl& design, const wchar_t* cls, DWORD style, DWORD exStyle);
    // Places every control at the window's DPI, with the fonts of that DPI.
    void Layout(UINT dpi);
    void SizeToText(const TChild& child);
    // Takes the designed colours, or the system's under high contrast.
    void ApplyColors();
    // Puts the sign-out item into the system menu, or takes it out, as the
    // logic offers it now.
    void RefreshSignOutItem(HMENU menu);
    TChild* Child(HWND window);
    void Command(int id, int code, HWND control);
    // Destroys the window unless the logic holds the close back
    // (TfrmMain::RequestClose).
    void Close();
    // Gives the keyboard focus back to the control that had it when the
    // window was last deactivated, or to the SCIS ID field.
    void RestoreFocus();
    int Box(const std::string& caption, const std::string& text, UINT flags);

    TMainFormSettings settings_;
    HWND window_ = nullptr;
    HWND tooltips_ = nullptr;
    HWND statusBar_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HBRUSH background_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HICON folderIcon_ = nullptr;
    UINT dpi_ = 96;
    TFormColors colors_{};
    std::vector<TChild> children_;
    std::array<HWND, kControlCount> controls_{};
    std::unique_ptr<TMeterControl> AbMeter1;
    std::unique_ptr<TMeterControl> AbMeter2;
    TShellFolderBrowser browser_;
    int showingText_ = 0;  // > 0 while the logic's text is put into an edit
    bool hourglass_ = false;
    HWND focus_ = nullptr;  // the control to give the focus back to
    HWND focusLent_ = nullptr;  // greyed with the focus, which went to the SCIS ID field
    std::unique_ptr<TfrmMain> logic_;
};

}  // namespace tavzip::win32
