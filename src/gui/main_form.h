// The main window on screen: the controls of the form at their designed
// places, shown through the window logic TfrmMain.
//
// TfrmMain holds the program's state and runs the commands; this class is
// its view (TMainWindowView). It lays the controls out, forwards what the
// user types and clicks to the logic, and shows what the logic reports:
// control texts and states, the caption, the status text, the meters, the
// hourglass cursor, message boxes and the beep. The folder browser and the
// authentication dialog it hands to the logic are the Qt ones.
//
// The meters process pending events while an archive is written, so the
// user can click in the middle of a command. The logic ignores a command
// started while another runs; closing the window is held back the same
// way and carried out once the running command has returned, because
// closing would destroy the archive the command is writing.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_form_design.h"
#include "app/main_window.h"
#include "gui/folder_browser_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace tavzip {

class TMeterWidget;

// What the program or a test may put in place of the host's defaults.
using TMainFormSettings = TMainWindowSettings;

class TMainForm : public QWidget, public TMainWindowView {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormSettings settings = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Window creation: runs the logic's FormCreate (drive scan, archive
    // list, caption, data folder check). The program calls it before the
    // window is shown.
    void FormCreate();

    TfrmMain& Logic() { return *logic_; }
    TQtFolderBrowser& Browser() { return browser_; }
    // The widget that shows a control of the logic.
    QWidget* Control(TControl control) const { return controls_[static_cast<size_t>(control)]; }
    // The status bar's text as shown.
    QString StatusBarText() const;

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

    // ---- controls, named as the form names them --------------------------
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* edtID = nullptr;
    QLineEdit* edtWeb = nullptr;
    QLineEdit* edtData = nullptr;
    QPushButton* btnSFolder = nullptr;
    QPushButton* btnCheck = nullptr;
    QLabel* lblBU = nullptr;
    QLabel* lblVers = nullptr;
    TMeterWidget* AbMeter1 = nullptr;
    TMeterWidget* AbMeter2 = nullptr;
    QPushButton* btnZip = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnWeb = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnClose = nullptr;
    QStatusBar* stbStatus = nullptr;

    // Whether the window shows the platform's colours (a dark or
    // high-contrast scheme) instead of its own sky blue.
    bool PlatformColours() const { return platformColours_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Makes the design's controls, keeps each in its member as it is made,
    // and sets their tab order; ConnectControls wires them to the logic.
    void CreateControls();
    QWidget* CreateControl(const TFormControl& design);
    void ConnectControls();
    // Accessible names, and the field labels as buddies with their letters.
    void NameControls();
    QPushButton* CreateButton(const char* name, const char* caption, const char* hint, int left, int top,
                              int width, int height);
    QLineEdit* CreateEdit(const char* name, const char* hint, int left, int top, int width, int height);
    // Runs a click handler of the logic (TfrmMain::RunClick).
    void Click(TCommandResult (TfrmMain::*handler)());
    void Edited(TControl control, const QString& text);
    // Sky blue, or the platform's colours when it asks for them.
    void ApplyColours();
    // A modal message box showing text as plain text; returns its answer.
    int RunBox(QMessageBox::Icon icon, const QString& title, const std::string& text,
               QMessageBox::StandardButtons buttons, const char* name);

    TQtFolderBrowser browser_;
    std::array<QWidget*, kControlCount> controls_{};
    std::vector<QWidget*> tabOrder_;  // every control of the design, in its order
    QLabel* statusLabel_ = nullptr;
    bool cursorOverridden_ = false;
    bool platformColours_ = false;
    bool applyingColours_ = false;
    qint64 appliedPalette_ = 0;  // cache key of the palette the colours follow
    std::unique_ptr<TfrmMain> logic_;
};

}  // namespace tavzip
