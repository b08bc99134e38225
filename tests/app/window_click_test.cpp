// What both windows on screen do around the commands, without a toolkit: a
// click run with its uncaught error shown, a close asked for while a
// command runs held back until it has returned, and the services of a
// window with the host's defaults where the settings give none.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/socket.h"
#include "support/app_fixtures.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TShownMessage;
using testing::TWindowHarness;

class WindowClickTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
    // A window over the installation whose OnClose closes it as a window on
    // screen does: through RequestClose, counting the closes carried out.
    void Start() {
        window_ = std::make_unique<TWindowHarness>(installation_, testing::LocalDateTime(2026, 12, 15, 9, 5));
        form().OnClose = [this] {
            if (form().RequestClose()) ++closes_;
        };
        form().FormCreate();
        form().UserEdited(TControl::edtID, "12345");
        view().Forget();
    }
    TfrmMain& form() { return *window_->Form; }
    testing::TRecordingView& view() { return window_->View; }

    TSampleInstallation installation_;
    std::unique_ptr<TWindowHarness> window_;
    int closes_ = 0;
};

// While the archive is written, the user clicks Close, then Zip, Check and
// Website, and closes the frame: the clicks are ignored, and the window
// closes once, after the archive is done.
TEST_F(WindowClickTest, ACloseAskedDuringACommandHappensOnceAfterItAndOtherClicksAreIgnored) {
    Start();
    bool clicked = false;
    view().OnProcessMessages = [&] {
        if (clicked) return;
        clicked = true;
        form().btnCloseClick();
        form().RunClick(&TfrmMain::btnZipClick);
        form().RunClick(&TfrmMain::btnCheckClick);
        form().RunClick(&TfrmMain::btnWebClick);
        EXPECT_FALSE(form().RequestClose());
        EXPECT_EQ(closes_, 0) << "the close waits for the running command";
    };
    form().RunClick(&TfrmMain::btnZipClick);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(view().Texts(),
              std::vector<std::string>{"Archive T:\\Program\\TAV12345-2612150905.ZIP created successfully."})
        << "one archive run";
    EXPECT_EQ(std::count(view().StatusTexts.begin(), view().StatusTexts.end(), texts::Checking), 0) << "no check";
    EXPECT_EQ(window_->Shell.Opened.size(), 0u);
    EXPECT_TRUE(view().Questions.empty()) << "nothing was being sent";
    EXPECT_FALSE(form().Busy());
    form().RunClick(&TfrmMain::btnCheckClick);
    EXPECT_EQ(closes_, 1) << "the held-back close is carried out once";
}

// Without a command running the window may close at once, and a later
// click closes nothing.
TEST_F(WindowClickTest, ACloseWhenIdleIsAllowedAtOnceAndNotRepeated) {
    Start();
    EXPECT_TRUE(form().RequestClose());
    form().RunClick(&TfrmMain::btnCheckClick);
    EXPECT_EQ(closes_, 0);
    EXPECT_TRUE(view().Texts().empty());
    form().btnCloseClick();
    EXPECT_EQ(closes_, 1);
}

// Closing while the window waits on a server that never greets asks
// whether to stop the send: Yes stops it and the window closes after it,
// No lets it run to the read limit and keeps the window open.
TEST_F(WindowClickTest, ClosingDuringASendAsksWhetherToStopIt) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "go on");
        TTcpSocket listener;  // connections wait in its backlog, never greeted
        listener.Listen("127.0.0.1", 0, 4);
        installation_.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                      TSampleInstallation::Settings("127.0.0.1", listener.LocalPort(),
                                                                    "library@school.example", 0));
        installation_.Drive.WriteFile("Program/TAV12345-2612150900.ZIP", std::string(1000, 'Z'));
        closes_ = 0;
        Start();
        ASSERT_TRUE(form().Enabled(TControl::btnSend));
        form().SMTP().ReadTimeout = 300;
        view().QuestionAnswer = stop;
        bool asked = false;
        view().OnProcessMessages = [&] {
            if (asked || !form().Sending()) return;
            asked = true;
            EXPECT_FALSE(form().RequestClose());
        };
        form().RunClick(&TfrmMain::btnSendClick);
        EXPECT_TRUE(asked);
        EXPECT_EQ(view().Questions, std::vector<std::string>{texts::StopSendingQuestion});
        const std::string timedOut =
            "Unable to send email. ERROR: Read timed out. (127.0.0.1 port " + std::to_string(listener.LocalPort()) + ")";
        EXPECT_EQ(view().Texts(), std::vector<std::string>{stop ? "Sending was stopped." : timedOut});
        EXPECT_EQ(closes_, stop ? 1 : 0);
    }
}

// An error that no handler caught (here a window without a folder browser)
// is shown as the window shows such errors, and the window goes on.
TEST_F(WindowClickTest, AnErrorNoHandlerCaughtIsShownAndTheWindowGoesOn) {
    testing::TRecordingView view;
    TMainWindowServices services;
    services.View = &view;
    services.ExecutablePath = installation_.ProgramPath;
    TfrmMain form(services);
    form.RunClick(&TfrmMain::btnSFolderClick);
    ASSERT_EQ(view.Messages.size(), 1u);
    EXPECT_EQ(view.Messages[0].Kind, TShownMessage::Exception);
    EXPECT_EQ(view.Messages[0].Text, "btnSFolderClick: no folder browser");
    EXPECT_FALSE(form.Busy());
    EXPECT_TRUE(form.RequestClose());
}

// The settings' shell and dialogs are used where given; otherwise the host's
// shell and the window's own dialogs. A new view is shown every control and
// the caption.
TEST_F(WindowClickTest, WindowServicesTakeTheSettingsOrTheHostsDefaults) {
    testing::TRecordingView view;
    testing::TScriptedBrowser browser;
    testing::TFakeShell shell;
    int own = 0, given = 0;
    const TCredentialsDialogFactory ownDialog = [&] {
        ++own;
        return std::unique_ptr<TCredentialsDialog>();
    };
    const TSignInPromptFactory ownPrompt = [&] {
        ++own;
        return std::unique_ptr<TSignInPrompt>();
    };
    for (const bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings ? "given" : "defaults");
        own = given = 0;
        TMainWindowSettings settings;
        settings.ExecutablePath = installation_.ProgramPath;
        if (withSettings) {
            settings.Shell = &shell;
            settings.CreateCredentialsDialog = [&] {
                ++given;
                return std::unique_ptr<TCredentialsDialog>();
            };
            settings.CreateSignInPrompt = [&] {
                ++given;
                return std::unique_ptr<TSignInPrompt>();
            };
        }
        const TMainWindowServices services = WindowServices(view, browser, settings, ownDialog, ownPrompt);
        EXPECT_EQ(services.View, &view);
        EXPECT_EQ(services.Browser, &browser);
        EXPECT_EQ(services.ExecutablePath, installation_.ProgramPath);
        EXPECT_EQ(services.Shell, withSettings ? static_cast<TShell*>(&shell) : &HostShell());
        services.CreateCredentialsDialog();
        services.CreateSignInPrompt();
        EXPECT_EQ(own, withSettings ? 0 : 2);
        EXPECT_EQ(given, withSettings ? 2 : 0);
    }

    TfrmMain form(WindowServices(view, browser, {}, ownDialog, ownPrompt));
    view.ControlChanges = 0;
    view.Caption.clear();
    form.ShowAll();
    EXPECT_EQ(view.ControlChanges, kControlCount);
    EXPECT_EQ(view.Caption, "TAV Zip");
}

}  // namespace
}  // namespace tavzip
