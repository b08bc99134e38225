// The mail command against a scripted SMTP server on 127.0.0.1: without and
// with a login, a cancelled dialog, a refused login (5.7.0) and other
// refusals, and two sends in a row.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>

#include "app/build_settings.h"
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
    // "Please wait." is painted before the connect; the count is painted as
    // it is set, at most ten times a second, and its final value at the end.
    ASSERT_GE(view().PaintedStatusTexts.size(), 2u);
    EXPECT_EQ(view().PaintedStatusTexts.front(), "Please wait.");
    EXPECT_EQ(view().PaintedStatusTexts.back(), counted);
    EXPECT_LE(view().StatusTexts.size(), 6u);  // 70,000 bytes: well under a second
    // The final count is the whole body section: more than the attachment's
    // base64 alone.
    std::string digits;
    for (const char c : counted.substr(std::string("Sending email. Bytes sent: ").size()))
        if (c != ',') digits += c;
    EXPECT_GT(std::stoll(digits), static_cast<long long>(EncodeBase64(std::string(70000, 'Z')).size())) << counted;
    EXPECT_EQ(form().SMTP().Username, "");
    EXPECT_EQ(form().MailMessage().MessageParts.Count(), 1u);
}

// An older archive kept beside the new one (read-only, of another SCIS ID)
// sorts last in the list; the mail still carries the newest one.
TEST_F(MailCommandTest, TheAttachmentIsTheNewestArchiveNotTheLastInTheList) {
    installation_.Drive.WriteFile("Program/TAV9-2601100900.ZIP", "an old archive of another ID");
    chmod(installation_.Drive.HostPath("Program/TAV9-2601100900.ZIP").c_str(), 0444);
    const TSmtpRecord record = SendThrough(TSmtpPlay{}, 0, TCommandResult::crSucceeded);
    EXPECT_EQ(form().Installation().ArchiveList.Last(), "T:\\Program\\TAV9-2601100900.ZIP");
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Email has been sent!"});
    bool newest = false, old = false;
    for (const std::string& line : record.Data) {
        newest |= line.find("TAV12345-2612150905.ZIP") != std::string::npos;
        old |= line.find("TAV9-2601100900.ZIP") != std::string::npos;
    }
    EXPECT_TRUE(newest);
    EXPECT_FALSE(old);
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
    // Real servers refuse a password with 535 and their own enhanced code.
    for (const char* refusal : {"535 5.7.8 Bad credentials\r\n", "535 5.7.3 Authentication unsuccessful\r\n",
                                "535 5.7.139 Authentication unsuccessful, basic authentication is disabled\r\n",
                                "535 Authentication failed\r\n"}) {
        TSmtpPlay refused;
        refused.AuthResult = refusal;
        cases.push_back({refusal, 1, refused, invalid});
    }
    TSmtpPlay unavailable;
    unavailable.AuthResult = "454 4.7.0 Temporary authentication failure\r\n";
    cases.push_back({"not a refusal of the password", 1, unavailable,
                     "Unable to send email. ERROR: 4.7.0 Temporary authentication failure\r\n"});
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

TEST_F(MailCommandTest, AnUnreachableServerIsReportedWithItsHostAndPort) {
    const uint16_t port = testing::ClosedLoopbackPort();
    Start(port, 0);
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
    ASSERT_EQ(view().Messages.size(), 1u);
    EXPECT_EQ(view().Messages[0].Text, "Unable to send email. ERROR: Socket Error # 10061\r\nConnection refused. (127.0.0.1 port " +
                                           std::to_string(port) + ")");
    EXPECT_EQ(view().Beeps, 1);
    ExpectRestored();
}

// A copy built with the example mailbox mails only a server on this
// computer (the demo's and the tests' sinks); a school's server is not
// contacted at all.
TEST_F(MailCommandTest, TheExampleBuildMailsNoServerBeyondThisComputer) {
    ASSERT_TRUE(BuiltWithoutSurveyMailbox());
    installation_.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                  TSampleInstallation::Settings("smtp.school.example", 587, "library@school.example", 1));
    window_ = std::make_unique<TWindowHarness>(installation_, now_);
    form().FormCreate();
    ASSERT_TRUE(form().Enabled(TControl::btnSend));
    view().Forget();
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{texts::BuiltWithoutMailbox});
    EXPECT_EQ(view().Beeps, 1);
    EXPECT_EQ(window_->Credentials.Opened, 0);  // no login asked for a send that cannot happen
    EXPECT_TRUE(view().Cursors.empty());
    EXPECT_EQ(form().SMTP().Host, "");
}

// While the client waits, the window handles its messages; a stop asked for
// meanwhile drops the connection at once: no QUIT, and a message in the
// middle of its DATA never gets its closing full stop.
TEST_F(MailCommandTest, WhileItSendsTheWindowRunsAndCanStopTheSend) {
    // A large archive keeps the transfer going for a while.
    installation_.Drive.WriteFile("Program/TAV12345-2612150906.ZIP", std::string(16 << 20, 'Q'));
    struct TCase {
        const char* Name;
        bool Greet;                // false: a silent server, stopped while the greeting is awaited
        const char* StopWhenShown;  // the status text at which the user closes the window
    };
    const TCase cases[] = {{"silent server", false, "Please wait."},
                           {"in the middle of DATA", true, "Sending email. Bytes sent: "}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> lines;
        bool closed = false;
        TScriptServer server([&](TScriptPeer& peer) {
            if (c.Greet) {
                peer.Send("220 peer.test ready\r\n");
                for (const char* reply : {"250 peer.test\r\n", "250 OK\r\n", "250 OK\r\n", "250 OK\r\n",
                                          "354 go ahead\r\n"}) {
                    peer.ReadLine();
                    peer.Send(reply);
                }
            }
            lines = peer.ReadToEnd();
            closed = peer.Eof();
        });
        Start(server.Port(), 0);
        view().OnProcessMessages = [&] {
            if (form().StatusText().rfind(c.StopWhenShown, 0) == 0 && form().Busy()) {
                EXPECT_TRUE(form().Sending());
                form().AskStopSending();
            }
        };
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(form().btnSendClick(), TCommandResult::crCancelled);
        const auto took = std::chrono::steady_clock::now() - started;
        server.Finish();
        EXPECT_TRUE(closed);
        EXPECT_LT(took, std::chrono::seconds(5));  // not the minute of the read limit
        EXPECT_EQ(view().Questions, std::vector<std::string>{texts::StopSendingQuestion});
        EXPECT_EQ(view().Texts(), std::vector<std::string>{"Sending was stopped."});
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "."), 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "QUIT"), 0);
        if (c.Greet) {
            EXPECT_GT(lines.size(), 10u);  // the body had begun
        }
        EXPECT_FALSE(form().Sending());
        ExpectRestored();
    }
}

// Answering No to the question lets the send go on to its end.
TEST_F(MailCommandTest, NotStoppingLetsTheSendFinish) {
    TSmtpRecord record;
    TScriptServer server([&](TScriptPeer& peer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the window waits for the greeting
        testing::PlaySmtp(peer, TSmtpPlay{}, record);
    });
    Start(server.Port(), 0);
    view().QuestionAnswer = false;
    view().OnProcessMessages = [&] { form().AskStopSending(); };
    form().SMTP().ReadTimeout = 1000;
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crSucceeded);
    server.Finish();
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Email has been sent!"});
    EXPECT_FALSE(view().Questions.empty());
    EXPECT_TRUE(Contains(record.Commands, "."));  // the message was ended
    EXPECT_FALSE(form().AskStopSending());  // nothing to stop now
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
    installation_.Drive.WriteFile(
        "Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", again.Port(), "library@school.example", 0));
    ASSERT_EQ(form().btnCheckClick(), TCommandResult::crSucceeded);  // the check reads the new port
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

// A silent server: after a moment the status bar names whom the program
// waits for, and the time-out names the server too.
TEST_F(MailCommandTest, ASilentServerEndsTheCommandWithinTheLimit) {
    TScriptServer server([](TScriptPeer& peer) { peer.ReadToEnd(); });
    Start(server.Port(), 0);
    // The window waits a minute; the test shortens that to keep quick.
    EXPECT_EQ(form().SMTP().ReadTimeout, 60000);
    EXPECT_EQ(form().SMTP().WriteTimeout, 60000);
    form().SMTP().ReadTimeout = 1400;
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
    server.Finish();
    const std::string where = "127.0.0.1 port " + std::to_string(server.Port());
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to send email. ERROR: Read timed out. (" + where + ")"});
    const std::vector<std::string> shown = {"Please wait.", "Waiting for " + where + "…"};
    EXPECT_EQ(view().PaintedStatusTexts, shown);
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

// Settings that cannot give a proper transaction are refused by name
// before the login is asked for and before any connection: nothing listens
// on the port, so a connection would be reported as refused instead.
TEST_F(MailCommandTest, ASenderOrPortThatCannotBeUsedIsRefusedBeforeConnecting) {
    const std::string badSender =
        "Unable to send email. ERROR: The sender address (From in section MailSender of PELEDIT.INI) is not a plain "
        "e-mail address such as library@school.example.";
    const uint16_t closed = testing::ClosedLoopbackPort();
    const struct {
        std::string Port;
        std::string From;
        std::string Expected;
    } cases[] = {
        {std::to_string(closed), "lib@school.example> SIZE=1 XYZ=<other@evil.example", badSender},
        {std::to_string(closed), "Library <lib@school.example>", badSender},
        {std::to_string(closed), "lib@school.example\x1b", badSender},
        {std::to_string(closed), "l\xE9b@school.example", badSender},
        {std::to_string(closed) + " # mail port", "lib@school.example",
         "Unable to send email. ERROR: Invalid port " + std::to_string(closed) +
             " # mail port: a port is a number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        installation_.Drive.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=127.0.0.1\r\nPort=" + c.Port +
                                                                 "\r\nFrom=" + c.From + "\r\nAuthenticate=1\r\n");
        window_ = std::make_unique<TWindowHarness>(installation_, now_);
        form().FormCreate();
        ASSERT_TRUE(form().Enabled(TControl::btnSend)) << c.From;
        view().Forget();
        EXPECT_EQ(form().btnSendClick(), TCommandResult::crFailed);
        EXPECT_EQ(view().Texts(), std::vector<std::string>{c.Expected});
        EXPECT_EQ(view().Beeps, 1);
        EXPECT_EQ(window_->Credentials.Opened, 0) << "no login asked for";
        ExpectRestored();
    }
}

// A comment after the port number in the settings ("2541 ; mail port") is
// no part of it: the mail goes to that port, not to 25.
TEST_F(MailCommandTest, APortWithATrailingCommentIsUsed) {
    TSmtpRecord record;
    TScriptServer server([&](TScriptPeer& peer) { testing::PlaySmtp(peer, TSmtpPlay{}, record); });
    installation_.Drive.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=127.0.0.1\r\nPort=" +
                                                             std::to_string(server.Port()) +
                                                             " ; mail port\r\nFrom=library@school.example\r\n");
    window_ = std::make_unique<TWindowHarness>(installation_, now_);
    form().FormCreate();
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crSucceeded);
    server.Finish();
    EXPECT_EQ(view().Texts().back(), "Email has been sent!");
    EXPECT_TRUE(Contains(record.Commands, "MAIL FROM:<library@school.example>"));
}

TEST_F(MailCommandTest, ControlCharactersOfTheTitleReachNoHeaderAndNoBody) {
    installation_.Drive.WriteFile("Pelmark/Backup/$Details.txt",
                                  std::string("Hill\vBcc: v@x.example\fX-Injected: 1\x1b[2J\t\x7fside") + "\r\n" +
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

// While the send runs every command button is grey (Close stays, to ask
// for a stop); afterwards each is as it was.
TEST_F(MailCommandTest, WhileItSendsEveryCommandButtonIsGrey) {
    TSmtpRecord record;
    TScriptServer server([&](TScriptPeer& peer) { testing::PlaySmtp(peer, TSmtpPlay{}, record); });
    Start(server.Port(), 0);
    const std::vector<TControl> buttons = {TControl::btnSFolder, TControl::btnCheck, TControl::btnZip,
                                           TControl::btnSend,    TControl::btnWeb,   TControl::btnCopy};
    std::vector<bool> before;
    for (const TControl c : buttons) before.push_back(form().Enabled(c));
    EXPECT_TRUE(form().Enabled(TControl::btnSend));
    std::vector<TControl> enabledMeanwhile;
    int looks = 0;
    view().OnProcessMessages = [&] {
        if (!form().Sending()) return;
        ++looks;
        for (const TControl c : buttons)
            if (form().Enabled(c)) enabledMeanwhile.push_back(c);
        EXPECT_TRUE(form().Enabled(TControl::btnClose));
    };
    EXPECT_EQ(form().btnSendClick(), TCommandResult::crSucceeded);
    server.Finish();
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(enabledMeanwhile.empty()) << ControlName(enabledMeanwhile.front());
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(form().Enabled(buttons[i]), before[i]) << ControlName(buttons[i]);
}

// A stop asked for once the end of the message has been written (the
// server takes its time to answer it) can no longer keep the mail from
// being delivered: nothing is asked, any open question is closed, and the
// server's answer is what the user is told, its acceptance or its refusal.
TEST_F(MailCommandTest, AStopAfterTheEndOfTheMessageReportsWhatTheServerAnswered) {
    struct TCase {
        const char* Name;
        std::string EndReply;
        std::string Shown;
        int Delivered;
    };
    const TCase cases[] = {
        {"accepted", "", "Email has been sent!", 1},
        {"refused", "554 5.6.0 Message content rejected",
         "Unable to send email. ERROR: 5.6.0 Message content rejected\r\n", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testing::TAiosmtpdOptions options;
        options.EndDelayMs = 1800;
        options.EndReply = c.EndReply;
        testing::TAiosmtpdServer server(options);
        ASSERT_TRUE(server.Started());
        Start(server.Port(), 0);
        bool closeAsked = false;
        view().OnProcessMessages = [&] {
            // The window is closed while the server is being waited for.
            if (closeAsked || form().StatusText().rfind("Waiting for ", 0) != 0) return;
            closeAsked = true;
            EXPECT_FALSE(form().RequestClose());  // held back until the answer is shown
        };
        const TCommandResult result = form().btnSendClick();
        EXPECT_TRUE(closeAsked);
        EXPECT_EQ(result, c.Delivered ? TCommandResult::crSucceeded : TCommandResult::crFailed);
        EXPECT_TRUE(view().Questions.empty());
        EXPECT_EQ(view().QuestionCloses, 1);
        EXPECT_EQ(view().Texts(), std::vector<std::string>{c.Shown});
        EXPECT_EQ(server.ReceivedCount(), c.Delivered);
        ExpectRestored();
        RecordProperty(std::string("transcript_") + c.Name, server.Transcript());
        RecordProperty(std::string("shown_") + c.Name, view().Texts().front());
    }
}

// A server that names a largest message smaller than the archive as mail is
// told nothing of it: the user is told the sizes, before MAIL FROM.
TEST_F(MailCommandTest, AnArchiveLargerThanTheServerTakesIsRefusedBeforeMailFrom) {
    installation_.Drive.WriteFile("Program/TAV12345-2612150906.ZIP", std::string(3000000, 'Q'));
    struct TCase {
        const char* Name;
        int64_t Limit;
        std::string Shown;
    };
    const TCase cases[] = {
        {"over", 3 << 20,
         "The archive is 4 MB as mail, but 127.0.0.1 takes at most 3 MB. Use Copy file or Website instead."},
        {"under", 26214400, "Email has been sent!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testing::TAiosmtpdOptions options;
        options.SizeLimit = c.Limit;
        testing::TAiosmtpdServer server(options);
        ASSERT_TRUE(server.Started());
        Start(server.Port(), 0);
        form().btnSendClick();
        EXPECT_EQ(view().Texts(), std::vector<std::string>{c.Shown});
        const std::vector<std::string> commands = server.Commands();
        const bool mailFrom = std::find(commands.begin(), commands.end(), "MAIL clear") != commands.end();
        EXPECT_EQ(mailFrom, c.Limit > (3 << 20));
        EXPECT_EQ(server.ReceivedCount(), mailFrom ? 1 : 0);
        ExpectRestored();
    }
}

// The sizes as the refusal writes them: megabytes of 2^20 bytes with one
// decimal, the message's rounded up and the limit's down.
TEST(MessageTooLargeText, RoundsTheMessageUpAndTheLimitDown) {
    const int64_t mb = 1 << 20;
    EXPECT_EQ(texts::MessageTooLarge(31 * mb + mb / 5, "smtp.example.org", 25 * mb),
              "The archive is 31.2 MB as mail, but smtp.example.org takes at most 25 MB. Use Copy file or Website "
              "instead.");
    EXPECT_EQ(texts::MessageTooLarge(25 * mb + 1, "h", 25 * mb + mb / 10 - 1),
              "The archive is 25.1 MB as mail, but h takes at most 25 MB. Use Copy file or Website instead.");
}

}  // namespace
}  // namespace tavzip
