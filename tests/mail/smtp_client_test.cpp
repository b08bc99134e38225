// The SMTP dialogue against a scripted server, for what a real server will
// not do on request: refusals at every step, EHLO refused, AUTH not offered,
// multi-line replies with blank lines, a connection dropped during DATA and
// an overlong reply line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/coder_3to4.h"
#include "mail/errors.h"
#include "mail/smtp_client.h"
#include "platform/socket.h"
#include "support/mail_peers.h"
#include "support/mail_session.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TScriptPeer;
using testing::TScriptServer;
using testing::TSmtpPlay;
using testing::TSmtpRecord;

// A mail-command message with a small attachment on a temporary drive.
class SmtpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.WriteFile("out/TAV42-2612151030.ZIP", std::string(1000, 'Z'));
        testing::FillSurveyMessage(message_, "Hillside", drive_.Path("out\\TAV42-2612151030.ZIP"));
        smtp_.HeloName = "client.test";
    }

    // Starts the scripted server and points the client at it.
    void Serve(const TSmtpPlay& play) {
        server_ = std::make_unique<TScriptServer>([this, play](TScriptPeer& peer) { PlaySmtp(peer, play, record_); });
        smtp_.Host = "127.0.0.1";
        smtp_.Port = server_->Port();
    }
    // Connect, Send, and always Disconnect, as the mail command does; returns
    // the error text, "" on success.
    std::string SendAsTheMailCommand() {
        const std::string error = testing::SendAsTheMailCommand(smtp_, message_);
        server_->Finish();
        return error;
    }

    testing::TTempDrive drive_;
    TIdMessage message_;
    TIdSMTP smtp_;
    std::unique_ptr<TScriptServer> server_;
    TSmtpRecord record_;
};

TEST_F(SmtpFixture, LoginDialogueInOrder) {
    Serve(TSmtpPlay{});
    smtp_.SetAuthenticationType(atLogin);
    smtp_.Username = "librarian";
    smtp_.Password = "s3cret pass";
    EXPECT_EQ(SendAsTheMailCommand(), "");
    EXPECT_EQ(record_.Commands,
              (std::vector<std::string>{"EHLO client.test", "RSET", "AUTH LOGIN", EncodeBase64("librarian"),
                                        EncodeBase64("s3cret pass"), "MAIL FROM:<library@school.example>",
                                        "RCPT TO:<survey@support.example.com>", "DATA", ".", "QUIT"}));
    EXPECT_FALSE(smtp_.IsConnected());
    EXPECT_FALSE(smtp_.Authenticated());
    // The password appears only base64-encoded.
    for (const auto& line : record_.Commands) EXPECT_EQ(line.find("s3cret"), std::string::npos);
    ASSERT_GT(record_.Data.size(), 10u);
    EXPECT_EQ(record_.Data[0], "From: library@school.example");
}

TEST_F(SmtpFixture, LocalHostNameWhenNoHeloNameIsSet) {
    Serve(TSmtpPlay{});
    smtp_.HeloName.clear();
    EXPECT_EQ(SendAsTheMailCommand(), "");
    ASSERT_FALSE(record_.Commands.empty());
    EXPECT_EQ(record_.Commands[0], "EHLO " + LocalHostName());
}

struct TDialogueCase {
    const char* name;
    std::function<void(TSmtpPlay&)> change;
    bool login;
    std::string error;  // "" for success
    std::vector<std::string> commands;
};

class SmtpDialogueTest : public SmtpFixture, public ::testing::WithParamInterface<TDialogueCase> {};

TEST_P(SmtpDialogueTest, CommandsAndOutcome) {
    const TDialogueCase& c = GetParam();
    TSmtpPlay play;
    if (c.change) c.change(play);
    Serve(play);
    if (c.login) {
        smtp_.SetAuthenticationType(atLogin);
        smtp_.Username = "u";
        smtp_.Password = "p";
    }
    EXPECT_EQ(SendAsTheMailCommand(), c.error);
    EXPECT_EQ(record_.Commands, c.commands);
    EXPECT_FALSE(smtp_.IsConnected());
}

const std::string kU = EncodeBase64("u");
const std::string kP = EncodeBase64("p");
const std::string kFrom = "MAIL FROM:<library@school.example>";
const std::string kTo = "RCPT TO:<survey@support.example.com>";

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpDialogueTest,
    ::testing::Values(
        TDialogueCase{"WithoutLogin", nullptr, false, "", {"EHLO client.test", "RSET", kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"MultiLineRepliesWithBlankLines",
                      [](TSmtpPlay& p) {
                          p.Greeting = "220-peer.test\r\n\r\n220-welcome\r\n  \r\n220 ready\r\n";
                          p.Ehlo = "250-peer.test\r\n\r\n250-SIZE 35882577\r\n\r\n\r\n250 AUTH LOGIN\r\n";
                          p.End = "\r\n250 2.0.0 queued\n";
                      },
                      true, "",
                      {"EHLO client.test", "RSET", "AUTH LOGIN", kU, kP, kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"EhloRefusedHeloFollowsWithoutLogin",
                      [](TSmtpPlay& p) { p.Ehlo = "500 5.5.1 EHLO not understood\r\n"; }, true, "",
                      {"EHLO client.test", "HELO client.test", "RSET", kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"HeloRefusedRaisesAfterQuit",
                      [](TSmtpPlay& p) {
                          p.Ehlo = "500 no\r\n";
                          p.Helo = "500 5.5.1 go away\r\n";
                      },
                      false, "5.5.1 go away\r\n", {"EHLO client.test", "HELO client.test", "QUIT"}},
        TDialogueCase{"GreetingNot220", [](TSmtpPlay& p) { p.Greeting = "554 5.3.2 no service\r\n"; }, false,
                      "5.3.2 no service\r\n", {"QUIT"}},
        TDialogueCase{"AuthNotOfferedServerRefusesMail",
                      [](TSmtpPlay& p) {
                          p.Ehlo = "250-peer.test\r\n250 SIZE 26214400\r\n";
                          p.Mail = "530 5.7.0 Authentication required\r\n";
                      },
                      true, "5.7.0 Authentication required\r\n", {"EHLO client.test", "RSET", kFrom, "QUIT"}},
        TDialogueCase{"AuthPlainOnlyMeansNoLogin",
                      [](TSmtpPlay& p) { p.Ehlo = "250-peer.test\r\n250 auth plain\r\n"; }, true, "",
                      {"EHLO client.test", "RSET", kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"AuthEqualsFormOffersLogin",
                      [](TSmtpPlay& p) { p.Ehlo = "250-peer.test\r\n250 auth=login\r\n"; }, true, "",
                      {"EHLO client.test", "RSET", "AUTH LOGIN", kU, kP, kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"PasswordRefused",
                      [](TSmtpPlay& p) { p.AuthResult = "535 5.7.0 Authentication failed\r\n"; }, true,
                      "5.7.0 Authentication failed\r\n", {"EHLO client.test", "RSET", "AUTH LOGIN", kU, kP, "QUIT"}},
        TDialogueCase{"OtherAuthRefusal",
                      [](TSmtpPlay& p) { p.AuthResult = "535 5.7.8 Error: authentication failed\r\n"; }, true,
                      "5.7.8 Error: authentication failed\r\n",
                      {"EHLO client.test", "RSET", "AUTH LOGIN", kU, kP, "QUIT"}},
        TDialogueCase{"RcptRefused554NoData",
                      [](TSmtpPlay& p) { p.Rcpt = {"554 5.7.1 Relay access denied\r\n"}; }, false,
                      "5.7.1 Relay access denied\r\n", {"EHLO client.test", "RSET", kFrom, kTo, "QUIT"}},
        TDialogueCase{"Rcpt251Accepted", [](TSmtpPlay& p) { p.Rcpt = {"251 2.1.5 User not local; will forward\r\n"}; },
                      false, "", {"EHLO client.test", "RSET", kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"RsetErrorCodeDoesNotStopTheTransaction",
                      [](TSmtpPlay& p) { p.Rset = "502 5.5.1 not implemented\r\n"; }, false, "",
                      {"EHLO client.test", "RSET", kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"DataRefused", [](TSmtpPlay& p) { p.Data = "451 4.3.0 try later\r\n"; }, false,
                      "4.3.0 try later\r\n", {"EHLO client.test", "RSET", kFrom, kTo, "DATA", "QUIT"}},
        // A 250 to DATA is no refusal and carries no text that would say
        // what went wrong.
        TDialogueCase{"DataAnswered250", [](TSmtpPlay& p) { p.Data = "250 ok\r\n"; }, false,
                      "The server did not accept the message data (250 instead of 354)",
                      {"EHLO client.test", "RSET", kFrom, kTo, "DATA", "QUIT"}},
        // A refusal of 2000 lines shows its first ten and counts the rest,
        // also those the reader did not keep; eleven lines leave one out.
        TDialogueCase{"LongRefusalShowsTenLines",
                      [](TSmtpPlay& p) {
                          std::string reply;
                          for (int i = 1; i < 2000; ++i) reply += "550-5.7.1 line " + std::to_string(i) + "\r\n";
                          p.Rcpt = {reply + "550 5.7.1 line 2000\r\n"};
                      },
                      false,
                      "5.7.1 line 1\r\n5.7.1 line 2\r\n5.7.1 line 3\r\n5.7.1 line 4\r\n5.7.1 line 5\r\n"
                      "5.7.1 line 6\r\n5.7.1 line 7\r\n5.7.1 line 8\r\n5.7.1 line 9\r\n5.7.1 line 10\r\n"
                      "(1990 more lines of the server's reply left out)\r\n",
                      {"EHLO client.test", "RSET", kFrom, kTo, "QUIT"}},
        TDialogueCase{"ElevenLineRefusalLeavesOneOut",
                      [](TSmtpPlay& p) {
                          std::string reply;
                          for (int i = 1; i <= 10; ++i) reply += "554-" + std::to_string(i) + "\r\n";
                          p.Data = reply + "554 11\r\n";
                      },
                      false, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n(1 more line of the server's reply left out)\r\n",
                      {"EHLO client.test", "RSET", kFrom, kTo, "DATA", "QUIT"}},
        TDialogueCase{"MessageRefusedAtTheEnd", [](TSmtpPlay& p) { p.End = "552 5.3.4 too big\r\n"; }, false,
                      "5.3.4 too big\r\n", {"EHLO client.test", "RSET", kFrom, kTo, "DATA", ".", "QUIT"}},
        TDialogueCase{"ReplyLineOver16384Bytes",
                      [](TSmtpPlay& p) { p.Ehlo = "250-" + std::string(20000, 'x') + "\r\n250 OK\r\n"; }, false,
                      "Max line length exceeded.", {"EHLO client.test", "QUIT"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpFixture, ConnectionDroppedDuringDataGivesTheChannelError) {
    // A larger attachment so that the client is still writing when the server
    // goes away.
    drive_.WriteFile("out/big.bin", std::string(4 << 20, 'B'));
    TIdAttachment::Create(message_.MessageParts, drive_.Path("out\\big.bin"));
    TSmtpPlay play;
    play.DropAfterDataLines = 5;
    Serve(play);
    std::string error;
    try {
        smtp_.Connect(1000);
        smtp_.Send(message_);
    } catch (const EIdException& e) {
        error = e.what();
    }
    EXPECT_TRUE(error == "Connection Closed Gracefully." || error.rfind("Socket Error # 1005", 0) == 0) << error;
    // Disconnect waits for nothing and leaves the client closed; a failure
    // writing QUIT is raised only after the connection is closed.
    try {
        smtp_.Disconnect();
    } catch (const EIdException&) {
    }
    EXPECT_FALSE(smtp_.IsConnected());
    server_->Finish();
}

// A server that refuses the message while it comes in (too large) answers
// and closes; the client, still writing, meets a reset connection. The
// server's answer is what the user sees, not the reset.
TEST_F(SmtpFixture, ARefusalDuringTheMessageIsShownInsteadOfTheReset) {
    drive_.WriteFile("out/big.bin", std::string(8 << 20, 'B'));
    TIdAttachment::Create(message_.MessageParts, drive_.Path("out\\big.bin"));
    TSmtpPlay play;
    play.DropAfterDataLines = 5;
    play.ReplyBeforeDrop = "552 5.3.4 Message size exceeds fixed maximum message size\r\n";
    Serve(play);
    EXPECT_EQ(SendAsTheMailCommand(), "5.3.4 Message size exceeds fixed maximum message size\r\n");
    EXPECT_FALSE(smtp_.IsConnected());
}

// An envelope address goes between angle brackets as it is: only a plain
// mailbox may, or its text becomes parameters of the command (or bytes no
// server should see). Nothing is sent for it.
TEST_F(SmtpFixture, AnAddressThatIsNotAPlainMailboxIsRefusedNotSent) {
    const std::string refused[] = {
        "lib@school.example> SIZE=1 XYZ=<other@evil.example",
        "<lib@school.example>",
        "lib @school.example",
        "lib@school.example\x1b[2J",
        std::string("lib@school.ex\0ample", 20),
        "l\xE9b@school.example",
        "Library <lib@school.example>",
        "lib",
    };
    for (const std::string& address : refused) {
        record_ = {};
        Serve(TSmtpPlay{});
        message_.From.Address = address;
        // (The message is a C string: it ends at a NUL.)
        EXPECT_EQ(SendAsTheMailCommand(), "Not a plain mail address: " + std::string(address.c_str()));
        EXPECT_EQ(record_.Commands, (std::vector<std::string>{"EHLO client.test", "RSET", "QUIT"}));
    }
    // A recipient likewise.
    record_ = {};
    Serve(TSmtpPlay{});
    message_.From.Address = "library@school.example";
    message_.Recipients.SetAddressText("a@b.example");
    message_.Recipients.Items[0].Address = "a@b.example> NOTIFY=NEVER";
    EXPECT_EQ(SendAsTheMailCommand(), "Not a plain mail address: a@b.example> NOTIFY=NEVER");
    EXPECT_EQ(record_.Commands, (std::vector<std::string>{"EHLO client.test", "RSET", kFrom, "QUIT"}));
}

// Many AUTH names (a hostile or broken server) are each read once: the list
// keeps the first of equal names in order and finds LOGIN at the end.
TEST_F(SmtpFixture, ManyAuthNamesAreEachTakenOnce) {
    std::string ehlo = "250-peer.test\r\n";
    size_t names = 0;
    for (int line = 0; line < 200; ++line) {
        ehlo += "250-AUTH";
        for (int i = 0; i < 500; ++i, ++names) ehlo += " M" + std::to_string(line * 500 + i);
        ehlo += "\r\n250-auth=m" + std::to_string(line) + "\r\n";  // seen before
    }
    ehlo += "250 AUTH LOGIN\r\n";
    TSmtpPlay play;
    play.Ehlo = ehlo;
    Serve(play);
    smtp_.SetAuthenticationType(atLogin);
    smtp_.Connect(1000);
    const std::vector<std::string>& schemes = smtp_.SupportedAuthSchemes();
    ASSERT_EQ(schemes.size(), names + 2);  // the empty first word and LOGIN
    EXPECT_EQ(schemes[0], "");
    EXPECT_EQ(schemes[1], "M0");
    EXPECT_EQ(schemes[names], "M" + std::to_string(names - 1));
    EXPECT_EQ(schemes.back(), "LOGIN");
    smtp_.Disconnect();
    server_->Finish();
}

TEST_F(SmtpFixture, LineBreakInAnAddressIsRefusedNotSent) {
    Serve(TSmtpPlay{});
    message_.From.Address = "library@school.example>\r\nRCPT TO:<other@x.example";
    EXPECT_EQ(SendAsTheMailCommand(), "Line break in SMTP command argument.");
    EXPECT_EQ(record_.Commands, (std::vector<std::string>{"EHLO client.test", "RSET", "QUIT"}));
}

TEST_F(SmtpFixture, DisconnectAfterTheServerDroppedWaitsForNothing) {
    TSmtpPlay play;
    play.DropAfterEhlo = true;
    Serve(play);
    smtp_.Connect(1000);
    server_->Finish();
    EXPECT_NO_THROW(smtp_.Disconnect());
    EXPECT_FALSE(smtp_.IsConnected());
}

TEST_F(SmtpFixture, TwoSendsLogInOnceAndRecipientsGoInListOrder) {
    TSmtpPlay play;
    Serve(play);
    message_.Recipients.SetAddressText("one@x.example, two@x.example");
    message_.BccList.SetAddressText("blind@x.example");
    message_.CCList.SetAddressText("copy@x.example");
    smtp_.SetAuthenticationType(atLogin);
    smtp_.Username = "u";
    smtp_.Password = "p";
    smtp_.MailAgent = "Test Agent";
    smtp_.Connect(1000);
    smtp_.Send(message_);
    smtp_.Send(message_);
    smtp_.Disconnect();
    server_->Finish();
    const std::vector<std::string> once = {"RSET", kFrom, "RCPT TO:<one@x.example>", "RCPT TO:<two@x.example>",
                                           "RCPT TO:<copy@x.example>", "RCPT TO:<blind@x.example>", "DATA", "."};
    std::vector<std::string> expected = {"EHLO client.test", "RSET", "AUTH LOGIN", kU, kP};
    expected.insert(expected.end(), once.begin() + 1, once.end());
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("QUIT");
    EXPECT_EQ(record_.Commands, expected);
    std::string data;
    for (const auto& line : record_.Data) data += line + "\n";
    EXPECT_EQ(data.find("blind@x.example"), std::string::npos);
    EXPECT_NE(data.find("X-Mailer: Test Agent\n"), std::string::npos);
    EXPECT_EQ(GetHeaderValue(message_.ExtraHeaders, "X-Mailer"), "Test Agent");  // stays in the message
    EXPECT_EQ(message_.MessageParts.Count(), 1u);
}

TEST(SmtpSettingsTest, AuthenticationAndEhloSettingsFollowEachOther) {
    TIdSMTP smtp;
    EXPECT_EQ(smtp.Port, 25);
    EXPECT_EQ(smtp.AuthenticationType(), atNone);
    EXPECT_TRUE(smtp.UseEhlo());
    smtp.SetUseEhlo(false);
    smtp.SetAuthenticationType(atLogin);
    EXPECT_TRUE(smtp.UseEhlo());
    smtp.SetUseEhlo(false);
    EXPECT_EQ(smtp.AuthenticationType(), atNone);
}

TEST(SmtpConnectTest, TimeoutAndRefusalReachTheCallerWithTheirMessages) {
    TIdSMTP smtp;
    smtp.Host = "127.0.0.1";
    smtp.Port = testing::ClosedLoopbackPort();
    try {
        smtp.Connect(1000);
        FAIL();
    } catch (const EIdException& e) {
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    testing::TFullBacklogListener listener;
    smtp.Port = listener.Port();
    try {
        smtp.Connect(1000);
        FAIL();
    } catch (const EIdConnectTimeout& e) {
        EXPECT_STREQ(e.what(), "Connect timed out.");
    }
    EXPECT_FALSE(smtp.IsConnected());
}

}  // namespace
}  // namespace tavzip
