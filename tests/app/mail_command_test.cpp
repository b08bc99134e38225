// The mail command against a scripted SMTP server on 127.0.0.1: without and
// with a login, a cancelled dialog, a refused login (5.7.0) and other
// refusals, and two sends in a row.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "mail/coder_3to4.h"
#include "support/app_fixtures.h"
#include "support/mail_peers.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TScriptPeer;
using testing::TScriptServer;
using testing::TShownMessage;
using testing::TSmtpPlay;
using testing::TSmtpRecord;
using testing::TWindowHarness;

class MailCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        now_ = testing::LocalDateTime(2026, 12, 15, 9, 5);
        installation_.Drive.WriteFile("Program/TAV12345-2612150905.ZIP", std::string(70000, 'Z'));
    }
    // Starts the window with settings for port (authenticate 0 or 1).
    void Start(uint16_t port, int authenticate) {
        installation_.Drive.WriteFile(
            "Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", port, "library@school.example", authenticate));
        window_ = std::make_unique<TWindowHarness>(installation_, now_);
        form().FormCreate();
        ASSERT_TRUE(form().Enabled(TControl::btnSend));
        view().Forget();
    }
    // Sends through a server that plays `play`; returns what it recorded.
    TSmtpRecord SendThrough(const TSmtpPlay& play, int authenticate, TCommandResult expected) {
        TSmtpRecord record;
        TScriptServer server([&](TScriptPeer& peer) { testing::PlaySmtp(peer, play, record); });
        Start(server.Port(), authenticate);
        EXPECT_EQ(form().btnSendClick(), expected);
        server.Finish();
        EXPECT_EQ(server.ScriptError(), "");
        return record;
    }
    TfrmMain& form() { return *window_->Form; }
    testing::TRecordingView& view() { return window_->View; }
    void ExpectRestored() {
        EXPECT_EQ(form().Cursor(), TCursorShape::crDefault);
        EXPECT_EQ(form().StatusText(), "");
        EXPECT_FALSE(form().SMTP().IsConnected());
    }

    TSampleInstallation installation_;
    TLocalDateTime now_;
    std::unique_ptr<TWindowHarness> window_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(MailCommandTest, WithoutLoginSendsTheNewestArchiveToTheSupportMailbox) {
    const TSmtpRecord record = SendThrough(TSmtpPlay{}, 0, TCommandResult::crSucceeded);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Email has been sent!"});
    EXPECT_EQ(window_->Credentials.Opened, 0);
    EXPECT_TRUE(Contains(record.Commands, "MAIL FROM:<library@school.example>"));
    EXPECT_TRUE(Contains(record.Commands, "RCPT TO:<survey@support.example.com>"));
    EXPECT_FALSE(Contains(record.Commands, "AUTH LOGIN"));
    EXPECT_TRUE(Contains(record.Commands, "QUIT"));
    EXPECT_TRUE(Contains(record.Data, "Subject: TAV Data from Harbour View School"));
    EXPECT_TRUE(Contains(record.Data, "Attached is TAV archive file from Harbour View School."));
    bool named = false;
    for (const std::string& line : record.Data) named |= line.find("TAV12345-2612150905.ZIP") != std::string::npos;
    EXPECT_TRUE(named);
    ExpectRestored();
    ASSERT_GE(view().StatusTexts.size(), 3u);
    EXPECT_EQ(view().StatusTexts.front(), "Please wait.");
    const std::string& counted = view().StatusTexts[view().StatusTexts.size() - 2];
    EXPECT_EQ(counted.rfind("Sending email. Bytes sent: ", 0), 0u) << counted;
    EXPECT_NE(counted.find(','), std::string::npos) << counted;  // more than 999 bytes: grouped
    // The window handles no messages while it sends, so each text is painted
    // where it is set, and no input is taken meanwhile.
    ASSERT_GE(view().PaintedStatusTexts.size(), 2u);
    EXPECT_EQ(view().PaintedStatusTexts.front(), "Please wait.");
    EXPECT_EQ(view().PaintedStatusTexts.back(), counted);
    EXPECT_EQ(view().ProcessedMessages, 0);
    EXPECT_EQ(form().SMTP().Username, "");
    EXPECT_EQ(form().MailMessage().MessageParts.Count(), 1u);
}

TEST_F(MailCommandTest, WithLoginAsksForCredentialsAndLogsIn) {
    window_ = nullptr;
    TSmtpRecord record;
    TScriptServer server([&](TScriptPeer& peer) { testing::PlaySmtp(peer, TSmtpPlay{}, record); });
    Start(server.Port(), 1);
    window_->Credentials = {true, "librarian", "s3cret pass", 0};
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crSucceeded);
    server.Finish();
    EXPECT_EQ(window_->Credentials.Opened, 1);
    EXPECT_GE(view().ProcessedMessages, 1);  // the window repaints where the dialog was
    const auto auth = std::find(record.Commands.begin(), record.Commands.end(), "AUTH LOGIN");
    ASSERT_NE(auth, record.Commands.end());
    ASSERT_GE(record.Commands.end() - auth, 3);
    EXPECT_EQ(*(auth + 1), EncodeBase64("librarian"));
    EXPECT_EQ(*(auth + 2), EncodeBase64("s3cret pass"));
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Email has been sent!"});
}

TEST_F(MailCommandTest, CancellingTheDialogSendsNothingAndChangesNothing) {
    Start(testing::ClosedLoopbackPort(), 1);
    window_->Credentials.Confirm = false;
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crCancelled);
    EXPECT_EQ(window_->Credentials.Opened, 1);
    EXPECT_TRUE(view().Messages.empty());
    EXPECT_TRUE(view().Cursors.empty());
    EXPECT_TRUE(view().StatusTexts.empty());
    EXPECT_EQ(view().Beeps, 0);
}

TEST_F(MailCommandTest, RefusalsShowTheServersText) {
    const std::string invalid = "Invalid username or password.\r\rSending mail aborted.";
    struct TCase {
        const char* Name;
        int Authenticate;
        TSmtpPlay Play;
        std::string Expected;
    };
    std::vector<TCase> cases;
    TSmtpPlay badPassword;
    badPassword.AuthResult = "535 5.7.0 Authentication failed\r\n";
    cases.push_back({"refused login", 1, badPassword, invalid});
    TSmtpPlay loginRequired;
    loginRequired.Mail = "530 5.7.0 Authentication required\r\n";
    cases.push_back({"login required", 0, loginRequired, invalid});
    TSmtpPlay otherAuth;
    otherAuth.AuthResult = "535 5.7.8 Bad credentials\r\n";
    cases.push_back({"5.7.8", 1, otherAuth, "Unable to send email. ERROR: 5.7.8 Bad credentials\r\n"});
    TSmtpPlay relay;
    relay.Rcpt = {"550 5.7.1 Relaying denied\r\n"};
    cases.push_back({"relaying", 0, relay, "Unable to send email. ERROR: 5.7.1 Relaying denied\r\n"});
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmtpRecord record;
        TScriptServer server([&](TScriptPeer& peer) { testing::PlaySmtp(peer, c.Play, record); });
        Start(server.Port(), c.Authenticate);
        window_->Credentials = {true, "u", "p", 0};
        EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
        server.Finish();
        EXPECT_EQ(view().Texts(), std::vector<std::string>{c.Expected});
        EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Plain);
        EXPECT_EQ(view().Beeps, 1);
        EXPECT_TRUE(Contains(record.Commands, "QUIT"));  // disconnected
        EXPECT_FALSE(Contains(record.Commands, "DATA"));
        ExpectRestored();
    }
}

TEST_F(MailCommandTest, AnUnreachableServerIsReported) {
    Start(testing::ClosedLoopbackPort(), 0);
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
    ASSERT_EQ(view().Messages.size(), 1u);
    EXPECT_EQ(view().Messages[0].Text.rfind("Unable to send email. ERROR: ", 0), 0u);
    EXPECT_EQ(view().Beeps, 1);
    ExpectRestored();
}

TEST_F(MailCommandTest, TwoSendsCarryOneAttachmentEachTheNewestAtTheTime) {
    TSmtpRecord first, second;
    TScriptServer server([&](TScriptPeer& peer) { testing::PlaySmtp(peer, TSmtpPlay{}, first); });
    Start(server.Port(), 0);
    ASSERT_EQ(form().btnSendClick(), TCommandResult::crSucceeded);
    server.Finish();

    installation_.Drive.WriteFile("Program/TAV12345-2612151000.ZIP", "newer");
    form().ScanArchives();
    TScriptServer again([&](TScriptPeer& peer) { testing::PlaySmtp(peer, TSmtpPlay{}, second); });
    form().MailPort = again.Port();
    ASSERT_EQ(form().btnSendClick(), TCommandResult::crSucceeded);
    again.Finish();
    EXPECT_EQ(form().MailMessage().MessageParts.Count(), 1u);
    auto named = [](const TSmtpRecord& r, const std::string& name) {
        int count = 0;
        for (const std::string& line : r.Data)
            if (line.find("filename=") != std::string::npos) count += line.find(name) != std::string::npos ? 1 : 100;
        return count;
    };
    EXPECT_EQ(named(first, "TAV12345-2612150905.ZIP"), 1);
    EXPECT_EQ(named(second, "TAV12345-2612151000.ZIP"), 1);
}

}  // namespace
}  // namespace tavzip

namespace tavzip {
namespace {

TEST_F(MailCommandTest, ASilentServerEndsTheCommandWithinTheLimit) {
    TScriptServer server([](TScriptPeer& peer) { peer.ReadToEnd(); });
    Start(server.Port(), 0);
    // The window waits a minute; the test shortens that to keep quick.
    EXPECT_EQ(form().SMTP().ReadTimeout, 60000);
    EXPECT_EQ(form().SMTP().WriteTimeout, 60000);
    form().SMTP().ReadTimeout = 300;
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
    server.Finish();
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to send email. ERROR: Read timed out."});
    ExpectRestored();
}

TEST_F(MailCommandTest, APortOutsideTheRangeInTheSettingsIsAnError) {
    Start(25, 0);
    installation_.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                  TSampleInstallation::Settings("127.0.0.1", 65561, "library@school.example", 0));
    form().FormCreate();
    view().Forget();
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(),
              std::vector<std::string>{"Unable to send email. ERROR: Invalid port 65561: a port is a number from 1 to 65535."});
}

TEST_F(MailCommandTest, ControlCharactersOfTheTitleReachNoHeaderAndNoBody) {
    installation_.Drive.WriteFile("Pelmark/Backup/$Details.txt",
                                  std::string("Hill\rBcc: v@x.example\rX-Injected: 1\x1b[2J\t\x7fside") + "\r\n" +
                                      TSampleInstallation::kStamp + "\r\n");
    const TSmtpRecord record = SendThrough(TSmtpPlay{}, 0, TCommandResult::crSucceeded);
    EXPECT_TRUE(Contains(record.Data, "Subject: TAV Data from Hill Bcc: v@x.example X-Injected: 1 [2J  side"));
    EXPECT_TRUE(Contains(record.Data, "Attached is TAV archive file from Hill Bcc: v@x.example X-Injected: 1 [2J  side."));
    for (const std::string& line : record.Data) {
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
        EXPECT_NE(line.rfind("X-Injected:", 0), 0u) << line;
        for (const char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << line;
    }
}

}  // namespace
}  // namespace tavzip
