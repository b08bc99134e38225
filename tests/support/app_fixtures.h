// Fixtures of the main window tests: a view that records what the window
// shows, a scripted folder browser, credentials dialog and shell, a sample
// library installation on a temporary drive, and a window built over them.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "support/temp_drive.h"

namespace tavzip::testing {

// What the window showed, in order.
struct TShownMessage {
    enum TKind { Plain, Error, Box, Exception } Kind;
    std::string Caption;  // for Box
    std::string Text;
};

class TRecordingView : public TMainWindowView {
public:
    void ControlChanged(TControl, const std::string&, bool) override { ++ControlChanges; }
    void CaptionChanged(const std::string& caption) override { Caption = caption; }
    void StatusTextChanged(const std::string& text) override { StatusTexts.push_back(text); }
    void RepaintStatusBar() override {
        ++StatusRepaints;
        PaintedStatusTexts.push_back(StatusTexts.empty() ? std::string() : StatusTexts.back());
    }
    void MeterChanged(TMeter meter, int percent) override { MeterChanges.push_back({meter, percent}); }
    void SetCursor(TCursorShape cursor) override { Cursors.push_back(cursor); }
    void ProcessMessages() override {
        ++ProcessedMessages;
        if (OnProcessMessages) OnProcessMessages();
    }
    void Beep() override { ++Beeps; }
    void ShowMessage(const std::string& text) override { Messages.push_back({TShownMessage::Plain, "", text}); }
    void ShowErrorMessage(const std::string& text) override { Messages.push_back({TShownMessage::Error, "", text}); }
    // The window shows the message alone; the cause is kept for the tests.
    void ShowFailure(const std::string& text, const std::string& cause) override {
        ShowErrorMessage(text);
        Causes.push_back(cause);
    }
    bool ShowQuestion(const std::string& text) override {
        Questions.push_back(text);
        return QuestionAnswer;
    }
    void CloseQuestion() override { ++QuestionCloses; }
    void ShowMessageBox(const std::string& caption, const std::string& text) override {
        Messages.push_back({TShownMessage::Box, caption, text});
    }
    void ShowException(const std::string& message) override {
        Messages.push_back({TShownMessage::Exception, "", message});
    }

    // Texts of the messages shown, and forgetting them.
    std::vector<std::string> Texts() const;
    void Forget();

    int ControlChanges = 0;
    std::string Caption;
    std::vector<std::string> StatusTexts;
    int StatusRepaints = 0;
    std::vector<std::string> PaintedStatusTexts;  // the status text at each repaint
    std::vector<std::pair<TMeter, int>> MeterChanges;
    std::vector<TCursorShape> Cursors;
    int ProcessedMessages = 0;
    std::function<void()> OnProcessMessages;  // runs "user input" mid-command
    int Beeps = 0;
    std::vector<TShownMessage> Messages;
    std::vector<std::string> Causes;  // of ShowFailure, in order
    std::vector<std::string> Questions;  // asked, in order
    bool QuestionAnswer = true;          // Yes
    int QuestionCloses = 0;              // CloseQuestion calls
};

// A browser that walks through scripted selections and then confirms the
// last one, or cancels when the script says so.
class TScriptedBrowser : public TStBrowser {
public:
    struct TAnswer {
        std::vector<std::string> Selections;  // selection changes while open
        bool Confirm = true;                  // confirm the last selection
    };
    std::deque<TAnswer> Answers;
    std::vector<std::string> Prompts;       // AdditionalText of every opening
    std::vector<std::string> StartFolders;  // SelectedFolder at every opening
    bool Execute() override;
};

class TScriptedCredentials : public TCredentialsDialog {
public:
    struct TScript {
        bool Confirm = true;
        std::string User;
        std::string Password;
        int Opened = 0;
    };
    explicit TScriptedCredentials(TScript& script) : script_(script) {}
    bool GetCredentials(std::string& user, std::string& password) override;

private:
    TScript& script_;
};

// The sign-in dialog of the tests: notes what it was shown, and the first
// time the sign-in asks whether a code was chosen, the user cancels (as one
// closing it) unless Cancels is false.
class TScriptedSignIn : public TSignInPrompt {
public:
    struct TScript {
        bool Cancels = true;
        std::vector<std::string> Shown;
        int Opened = 0;
        int Polls = 0;
    };
    explicit TScriptedSignIn(TScript& script) : script_(script) { ++script_.Opened; }
    void ShowBrowserStep(const std::string& text, const std::string&, bool, TWait& wait) override {
        script_.Shown.push_back(text);
        wait_ = &wait;
    }
    void ShowCode(const std::string& text, const std::string&, const std::string&, TWait& wait) override {
        script_.Shown.push_back(text);
        wait_ = &wait;
    }
    bool CodeChosen() const override {
        ++script_.Polls;
        if (script_.Cancels && wait_ != nullptr) wait_->Cancel();
        return false;
    }

private:
    TScript& script_;
    TWait* wait_ = nullptr;
};

class TFakeShell : public TShell {
public:
    int Result = 42;
    std::vector<std::string> Opened;
    int Open(const std::string& document) override {
        Opened.push_back(document);
        return Result;
    }
};

// A library installation on drive T: ("T:\Pelmark\...") and a program folder
// "T:\Program\" for the window's executable.
class TSampleInstallation {
public:
    explicit TSampleInstallation(const std::string& extraDrives = "");
    TTempDrive Drive;
    std::string Folder = "T:\\Pelmark";  // no trailing backslash
    std::string ProgramPath = "T:\\Program\\TAVZip.exe";
    std::string ProgramFolder = "T:\\Program\\";

    // Writes the installation below relative folder `at` ("Pelmark").
    void Write(const std::string& at = "Pelmark") const;
    // Settings file text: the four keys of MailSender.
    static std::string Settings(const std::string& host, int port, const std::string& from, int authenticate);
    static constexpr const char* kTitle = "Harbour View School";
    static constexpr const char* kStamp = "20261214 16:45";
    static constexpr const char* kUtilitiesVersion = "6.2.0.14";
};

// A window over recording services, with its clock fixed when `now` is set.
class TWindowHarness {
public:
    explicit TWindowHarness(const TSampleInstallation& installation,
                            std::optional<TLocalDateTime> now = std::nullopt);
    TRecordingView View;
    TScriptedBrowser Browser;
    TScriptedCredentials::TScript Credentials;
    TScriptedSignIn::TScript SignIn;
    TFakeShell Shell;
    std::optional<TLocalDateTime> Now;
    std::unique_ptr<TfrmMain> Form;
};

// The window's send beside the command line's on the same message, for the
// record, when TAVZIP_SEND_TIMING_MB names an archive size in MiB (see
// SendTiming). Both window tests run it with their own window and mail server.
struct TSendTiming {
    // The size asked for; empty when the variable is not set (the test skips).
    static std::string MegabytesAsked();
    // Puts an incompressible archive of that many MiB, as an archive is, next
    // to the installation's program.
    static void WriteArchive(TSampleInstallation& installation, const std::string& megabytes);
    // Five rounds of a send through the window and one through the command
    // line's road (the same logic with a view that paints nothing), taking
    // turns at going first so that a busy machine weighs on both; prints each
    // round and the medians. Never fails on the times.
    static void Run(const std::string& megabytes, const std::function<void()>& windowSend,
                    const std::function<void()>& commandLineSend);
};

}  // namespace tavzip::testing
