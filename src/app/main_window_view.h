// What the main window's logic needs from a window on screen.
//
// The logic of the main window (TfrmMain) is written against this small
// interface, so every command runs without a display: the window program
// implements it with real widgets, the command-line program with standard
// output, and the tests with a recorder.
//
// Controls are named by TControl. TfrmMain holds each control's text and
// enabled state itself and reports every change through ControlChanged; a
// view shows the new state and must not answer with change events of its
// own (block the widget's signals while setting it). When the user types
// in an edit, the view calls TfrmMain::UserEdited, which stores the text and
// runs the edit's change handler, as the window system would.
#pragma once

#include <string>

namespace tavzip {

// The controls whose state the logic reads or writes. Labels with fixed
// captions, the meters and the status bar are not listed.
enum class TControl {
    edtID,       // SCIS ID; input upper-cased
    edtWeb,      // upload page address
    edtData,     // data folder
    btnSFolder,  // folder button beside edtData
    btnCheck,    // "Check data folder"
    lblBU,       // last backup
    lblVers,     // utilities version
    btnZip,      // "&Zip files"
    btnSend,     // "&Send"
    btnWeb,      // "&Website"
    btnCopy,     // "Copy &file"
    btnClose,    // "&Close"
};
constexpr int kControlCount = 12;

// The control's name as the window's design names it ("btnZip").
const char* ControlName(TControl control);

// The two progress meters of the main window.
enum class TMeter { AbMeter1 = 1 /* item */, AbMeter2 = 2 /* archive */ };

enum class TCursorShape { crDefault, crHourGlass };

class TMainWindowView {
public:
    virtual ~TMainWindowView() = default;

    // A control's text or enabled state changed; show it.
    virtual void ControlChanged(TControl control, const std::string& text, bool enabled) = 0;
    // The window caption changed.
    virtual void CaptionChanged(const std::string& caption) = 0;
    // The status bar's simple text changed; it is painted when the window
    // next repaints, or at once by RepaintStatusBar.
    virtual void StatusTextChanged(const std::string& text) = 0;
    virtual void RepaintStatusBar() = 0;
    // A meter's percentage (0..99; the meter shows 100 and more as 0) changed.
    // The view repaints the meter at once and processes pending messages.
    virtual void MeterChanged(TMeter meter, int percent) = 0;
    virtual void SetCursor(TCursorShape cursor) = 0;
    // Lets the window system handle all pending messages (repaints, input).
    // Also called while the mail command waits on the network, so the
    // window stays painted and can be asked to stop the command.
    virtual void ProcessMessages() = 0;
    virtual void Beep() = 0;

    // Plain message box: the application title as caption, an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Error message box: error symbol, caption "Error", an OK button.
    virtual void ShowErrorMessage(const std::string& text) = 0;
    // The error message box of a failed command, with the cause of the
    // failure when one is known on the line below its message ("No space
    // left on device" below "Unable to copy file …").
    virtual void ShowFailure(const std::string& text, const std::string& cause) {
        ShowErrorMessage(cause.empty() ? text : text + "\r\n" + cause);
    }
    // Question box: the application title as caption, Yes and No buttons;
    // true for Yes. A view that cannot ask answers No.
    virtual bool ShowQuestion(const std::string& text) {
        (void)text;
        return false;
    }
    // Closes the question ShowQuestion shows, if one is open, as if No had
    // been answered: what it asked about can no longer be done (the send
    // it would stop has ended its message). A view whose question cannot
    // be open at such a moment does nothing.
    virtual void CloseQuestion() {}
    // Message box owned by the main window with the given caption, an OK
    // button and no symbol.
    virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;
    // The application's default display of an error that a command did not
    // handle itself: the error's message with an error symbol.
    virtual void ShowException(const std::string& message) = 0;
};

}  // namespace tavzip
