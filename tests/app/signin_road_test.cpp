// The mail command's sign-in road: with a provider named in TAVZip.ini next
// to the program, Send asks for no password; settings that lack a key stop
// it with the sentence naming the key; without a kept sign-in it opens the
// sign-in dialog and hands the browser the sign-in address (code grant,
// S256 challenge, state, loopback return); cancelling the dialog ends the
// command with "Sign-in was cancelled." and nothing sent.

#include "app/main_window.h"
#include "app/signin_command.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/secret_store.h"
#include "signin/form_text.h"
#include "support/app_fixtures.h"
#include "support/mail_peers.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TWindowHarness;

class SignInRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        // The kept sign-in goes to a private file under the test's drive.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_CONFIG_HOME", installation_.Drive.HostPath("config").c_str(), 1);
        installation_.Drive.WriteFile("Program/TAV12345-2612150905.ZIP", std::string(1000, 'Z'));
        installation_.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                      TSampleInstallation::Settings("127.0.0.1", testing::ClosedLoopbackPort(),
                                                                    "library@school.example", 1));
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    void Start(const std::string& ini) {
        installation_.Drive.WriteFile("Program/TAVZip.ini", ini);
        window_ = std::make_unique<TWindowHarness>(installation_, testing::LocalDateTime(2026, 12, 15, 9, 5));
        window_->Form->FormCreate();
        window_->View.Forget();
    }

    TSampleInstallation installation_;
    std::unique_ptr<TWindowHarness> window_;
};

TEST_F(SignInRoadTest, AMissingKeyIsNamedAndNothingIsAsked) {
    Start("[SignIn]\r\nProvider=microsoft\r\n");
    EXPECT_EQ(window_->Form->btnSendClick(), TCommandResult::crFailed);
    EXPECT_EQ(window_->View.Texts(),
              std::vector<std::string>{"Sign-in needs the key ClientId in section [SignIn] of TAVZip.ini (no client ID "
                                       "for microsoft was built into this program)."});
    EXPECT_EQ(window_->Credentials.Opened, 0);
    EXPECT_EQ(window_->SignIn.Opened, 0);
    EXPECT_TRUE(window_->Shell.Opened.empty());
}

TEST_F(SignInRoadTest, WithoutAKeptSignInTheBrowserIsSentToSignIn) {
    Start("[SignIn]\r\nProvider=custom\r\nClientId=tavzip-test\r\nMailbox=office@school.example\r\n"
          "AuthorizeUrl=https://id.school.example/authorize\r\nTokenUrl=https://id.school.example/token\r\n"
          "Scope=mail.send offline_access\r\n");
    EXPECT_EQ(window_->Form->btnSendClick(), TCommandResult::crFailed);
    EXPECT_EQ(window_->Credentials.Opened, 0);  // no password dialog
    EXPECT_EQ(window_->SignIn.Opened, 1);
    EXPECT_EQ(window_->SignIn.Shown, std::vector<std::string>{"Sign in to office@school.example in your browser"});
    EXPECT_GE(window_->SignIn.Polls, 1);
    ASSERT_EQ(window_->Shell.Opened.size(), 1u);
    const std::string& url = window_->Shell.Opened[0];
    const std::string prefix = "https://id.school.example/authorize?";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const auto query = ParseQuery(url.substr(prefix.size()));
    EXPECT_EQ(query.at("response_type"), "code");
    EXPECT_EQ(query.at("client_id"), "tavzip-test");
    EXPECT_EQ(query.at("scope"), "mail.send offline_access");
    EXPECT_EQ(query.at("code_challenge_method"), "S256");
    EXPECT_EQ(query.at("code_challenge").size(), 43u);  // base64url of 32 bytes
    EXPECT_GE(query.at("state").size(), 32u);
    // A school's own server: the loopback address on the listener's port, no path.
    const std::string& redirect = query.at("redirect_uri");
    ASSERT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u) << redirect;
    EXPECT_EQ(redirect.find_first_not_of("0123456789", 17), std::string::npos) << redirect;
    EXPECT_EQ(query.count("code_verifier"), 0u);
    EXPECT_EQ(window_->View.Texts(), std::vector<std::string>{"Sign-in was cancelled."});
    EXPECT_EQ(window_->Form->StatusText(), "");
    EXPECT_EQ(window_->Form->Cursor(), TCursorShape::crDefault);

    // The sign-in command cancelled the same way says it was cancelled.
    window_->View.Forget();
    TViewStatus status(window_->View);
    TWait wait;
    TSignInSources sources(&window_->Shell);
    const TCommandContext context{window_->Form->Installation(), window_->View, status, wait};
    const TSignInPromptFactory prompt = [this] { return std::make_unique<testing::TScriptedSignIn>(window_->SignIn); };
    EXPECT_EQ(SignIn(context, sources, prompt, false), TCommandResult::crCancelled);
    EXPECT_EQ(window_->View.Texts(), std::vector<std::string>{"Sign-in was cancelled."});
    EXPECT_EQ(window_->SignIn.Opened, 2);
}

// The window's sign-out item: offered only with a sign-in kept, asks first,
// and says that a sign-in the service cannot withdraw is forgotten here.
TEST_F(SignInRoadTest, SignOutIsOfferedForAKeptSignInAndAsksFirst) {
    Start("[SignIn]\r\nProvider=custom\r\nClientId=tavzip-test\r\nMailbox=office@school.example ; the office\r\n"
          "AuthorizeUrl=https://id.school.example/authorize\r\nTokenUrl=https://id.school.example/token\r\n");
    EXPECT_FALSE(window_->Form->SignOutOffered());
    EXPECT_EQ(window_->Form->SignOutClick(), TCommandResult::crIgnored);
    SaveSecret("custom-office@school.example", "refresh-token");
    ASSERT_TRUE(window_->Form->SignOutOffered());
    EXPECT_EQ(window_->Form->SignOutCaption(), "Sign out of office@school.example");

    window_->View.QuestionAnswer = false;
    EXPECT_EQ(window_->Form->SignOutClick(), TCommandResult::crCancelled);
    EXPECT_EQ(window_->View.Questions, std::vector<std::string>{"Sign out of office@school.example?"});
    EXPECT_TRUE(LoadSecret("custom-office@school.example").has_value());

    window_->View.QuestionAnswer = true;
    EXPECT_EQ(window_->Form->SignOutClick(), TCommandResult::crSucceeded);
    EXPECT_FALSE(LoadSecret("custom-office@school.example").has_value());
    EXPECT_FALSE(window_->Form->SignOutOffered());
    EXPECT_EQ(window_->View.Texts(),
              std::vector<std::string>{"Signed out of office@school.example: the sign-in is forgotten on this "
                                       "computer. The service offers no withdrawal to programs; the program's access "
                                       "is withdrawn at the sign-in service itself."});
}

}  // namespace
}  // namespace tavzip
