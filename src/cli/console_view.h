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
// the failure and goes to standard error (see ConsoleText for line ends).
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
    // The cause goes on the line below the message.
    void ShowFailure(const std::string& text, const std::string& cause) override {
        pending_.push_back({true, cause.empty() ? text : text + "\n" + cause});
    }
    void ShowMessageBox(const std::string&, const std::string& text) override { pending_.push_back({true, text}); }
    void ShowException(const std::string& message) override { pending_.push_back({true, message}); }

    // Prints the collected messages; failed tells how the command ended.
    void Flush(bool failed);
    // Prints an error line of the console program itself.
    void Error(const std::string& text);
    // Prints an information line: one line, whatever control characters
    // the text holds.
    void Info(const std::string& text);

    // The text as a console shows it: the messages' line breaks "\r\n" and
    // "\n" become "\n", their paragraph break "\r\r" an empty line, and a
    // trailing line end is dropped. Texts come from files, settings and
    // the mail server, none of which may steer the terminal or forge lines:
    // every other control character, a lone CR included, is shown escaped
    // ("\x0D" for CR, "\x1B" for ESC, "\u009B" for the C1 control CSI), as
    // is every byte that is not part of UTF-8 text. With oneLine (a line of
    // data, such as an archive's path) line ends are escaped too.
    static std::string ConsoleText(const std::string& text, bool oneLine = false);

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
