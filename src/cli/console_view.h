// The main window's view and services for a console: messages become lines
// on standard output, errors lines on standard error; the folder browser
// answers with a folder given on the command line; the credentials dialog
// asks on the terminal or reads the password from standard input.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/credentials_dialog.h"
#include "app/folder_browser.h"
#include "app/main_window_view.h"

namespace tavzip::cli {

// Collects the messages of one command and prints them when it has ended:
// error boxes and errors always to standard error, plain messages to
// standard output, except the last one of a failed command, which reports
// the failure and goes to standard error. "\r" line breaks become "\n".
class TConsoleView : public TMainWindowView {
public:
    TConsoleView(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void ControlChanged(TControl, const std::string&, bool) override {}
    void CaptionChanged(const std::string&) override {}
    void StatusTextChanged(const std::string&) override {}
    void RepaintStatusBar() override {}
    void MeterChanged(TMeter, int) override {}
    void SetCursor(TCursorShape) override {}
    void ProcessMessages() override {}
    void Beep() override {}
    void ShowMessage(const std::string& text) override { pending_.push_back({false, text}); }
    void ShowErrorMessage(const std::string& text) override { pending_.push_back({true, text}); }
    void ShowMessageBox(const std::string&, const std::string& text) override { pending_.push_back({true, text}); }
    void ShowException(const std::string& message) override { pending_.push_back({true, message}); }

    // Prints the collected messages; failed tells how the command ended.
    void Flush(bool failed);
    // Prints an error line of the console program itself.
    void Error(const std::string& text);
    // Prints an information line.
    void Info(const std::string& text);

    // The text as a console shows it: "\r\n" and "\r" become "\n", and a
    // trailing line end is dropped. Texts come from files, settings and
    // the mail server, none of which may steer the terminal: every other
    // control character is shown escaped ("\x1B" for ESC, "\u009B" for the
    // C1 control CSI), as is every byte that is not part of UTF-8 text.
    static std::string ConsoleText(const std::string& text);

private:
    struct TPending {
        bool IsError;
        std::string Text;
    };
    std::ostream& out_;
    std::ostream& err_;
    std::vector<TPending> pending_;
};

// The folder browser of the copy command: it "selects" the given folder.
class TGivenFolderBrowser : public TStBrowser {
public:
    explicit TGivenFolderBrowser(std::string folder) : folder_(std::move(folder)) {}
    bool Execute() override;

private:
    std::string folder_;
};

// The credentials "dialog" of the console.
class TConsoleCredentials : public TCredentialsDialog {
public:
    TConsoleCredentials(std::optional<std::string> user, bool passwordFromStdin, TConsoleView& view)
        : user_(std::move(user)), passwordFromStdin_(passwordFromStdin), view_(view) {}
    bool GetCredentials(std::string& user, std::string& password) override;

private:
    std::optional<std::string> user_;
    bool passwordFromStdin_;
    TConsoleView& view_;
};

}  // namespace tavzip::cli
