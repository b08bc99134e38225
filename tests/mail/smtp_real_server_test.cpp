// Round trips through a real SMTP server (Debian's aiosmtpd on 127.0.0.1):
// the mail command's message with and without AUTH LOGIN, read back with
// Python's email package, and the server's own refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mail/errors.h"
#include "mail/smtp_client.h"
#include "support/mail_peers.h"
#include "support/mail_session.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TAiosmtpdServer;
using testing::TReceivedMail;

class RealServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(42);
        archive_.resize(150000);
        for (char& b : archive_) b = static_cast<char>(random());
        drive_.WriteFile("exe/TAV12345-2612151030.ZIP", archive_);
        testing::FillSurveyMessage(message_, "Hillside School", drive_.Path("exe\\TAV12345-2612151030.ZIP"));
    }
    // Connect, Send, Disconnect as the mail command does; the error text or "".
    std::string Send(const TAiosmtpdServer& server) {
        if (!server.Started()) return "aiosmtpd did not start";
        smtp_.Host = "127.0.0.1";
        smtp_.Port = server.Port();
        return testing::SendAsTheMailCommand(smtp_, message_);
    }
    void ExpectTheMailCommandMessage(const TReceivedMail& mail, const std::string& subject) {
        EXPECT_EQ(mail.Field("mail_from"), "library@school.example");
        EXPECT_EQ(mail.Field("rcpt_to"), "survey@support.example.com");
        EXPECT_EQ(mail.Field("multipart"), "yes");
        EXPECT_EQ(mail.Field("defects"), "0");
        EXPECT_EQ(mail.HeaderNames, (std::vector<std::string>{"From", "Subject", "To", "Content-Type", "MIME-Version",
                                                              "Date", "X-Priority"}));
        EXPECT_EQ(mail.Field("header From"), "library@school.example");
        EXPECT_EQ(mail.Field("header Subject"), subject);
        EXPECT_EQ(mail.Field("header To"), "survey@support.example.com");
        EXPECT_EQ(mail.Field("header X-Priority"), "3");
        EXPECT_EQ(mail.Field("text"), "Attached is TAV archive file from Hillside School.");
        EXPECT_EQ(mail.Field("attachment_name"), "TAV12345-2612151030.ZIP");
        EXPECT_EQ(mail.Field("attachment_type"), "application/octet-stream");
        EXPECT_EQ(mail.Field("attachment_disposition"), "attachment");
        EXPECT_TRUE(mail.Attachment == archive_) << "attachment of " << mail.Attachment.size() << " bytes differs";
    }

    testing::TTempDrive drive_;
    std::string archive_;
    TIdMessage message_;
    TIdSMTP smtp_;
};

TEST_F(RealServerFixture, WithoutLogin) {
    TAiosmtpdServer server;
    EXPECT_EQ(Send(server), "");
    ASSERT_EQ(server.ReceivedCount(), 1);
    const TReceivedMail mail = server.Received(1);
    ExpectTheMailCommandMessage(mail, "TAV Data from Hillside School");
    EXPECT_EQ(mail.Field("authenticated"), "no");
}

TEST_F(RealServerFixture, WithLoginAndAFoldedEncodedSubject) {
    TAiosmtpdServer server("librarian", "pa ss\xE9", /*requireAuth=*/true);
    smtp_.SetAuthenticationType(atLogin);
    smtp_.Username = "librarian";
    smtp_.Password = "pa ss\xE9";
    // Twenty "é", a blank and three more: the folded subject must not end the
    // header section early.
    message_.Subject = "TAV Data from " + std::string(20, '\xE9') + " " + std::string(3, '\xE9');
    EXPECT_EQ(Send(server), "");
    ASSERT_EQ(server.ReceivedCount(), 1);
    const TReceivedMail mail = server.Received(1);
    // The summary holds the decoded subject in Latin-1, as it was sent.
    ExpectTheMailCommandMessage(mail, message_.Subject);
    EXPECT_EQ(mail.Field("authenticated"), "yes");
}

// Titles of any length and in the system's code page reach the reader as
// they were written: an overlong subject word is carried in encoded words,
// a body line with bytes outside ASCII or longer than a message line in
// quoted-printable naming the Subject's charset, and no line passes the 998
// characters a server takes. An ASCII body in lines that fit stays 7bit.
TEST_F(RealServerFixture, TitlesOfAnyLengthAndCharsetArriveAsWritten) {
    std::string words;
    while (words.size() < 970) words += "Harbour ";
    words.resize(970);
    const struct {
        std::string Title;
        const char* Charset;
        const char* Transfer;
    } cases[] = {
        {"Hillside School", "", "7bit"},
        {"\xC9" "cole Sainte-Th\xE9r\xE8se", "iso-8859-1", "quoted-printable"},
        {words, "", "quoted-printable"},
        {std::string(1100, 'S'), "", "quoted-printable"},
    };
    TAiosmtpdServer server;
    int sent = 0;
    for (const auto& c : cases) {
        TIdMessage message;
        testing::FillSurveyMessage(message, c.Title, drive_.Path("exe\\TAV12345-2612151030.ZIP"));
        smtp_.Host = "127.0.0.1";
        smtp_.Port = server.Port();
        ASSERT_TRUE(server.Started());
        EXPECT_EQ(testing::SendAsTheMailCommand(smtp_, message), "") << c.Title.size();
        ASSERT_EQ(server.ReceivedCount(), ++sent);
        const TReceivedMail mail = server.Received(sent);
        EXPECT_EQ(mail.Field("defects"), "0");
        EXPECT_LE(std::stoi(mail.Field("longest_line")), 998);
        EXPECT_EQ(mail.Field("header Subject"), "TAV Data from " + c.Title);
        EXPECT_EQ(mail.Field("text"), "Attached is TAV archive file from " + c.Title + ".");
        EXPECT_EQ(mail.Field("text_charset"), c.Charset);
        EXPECT_EQ(mail.Field("text_transfer"), c.Transfer);
        EXPECT_TRUE(mail.Attachment == archive_);
    }
}

TEST_F(RealServerFixture, RefusedPasswordAndRefusedSenderWithoutLogin) {
    TAiosmtpdServer server("librarian", "right", /*requireAuth=*/true);
    smtp_.SetAuthenticationType(atLogin);
    smtp_.Username = "librarian";
    smtp_.Password = "wrong";
    const std::string refused = Send(server);
    EXPECT_EQ(refused, "5.7.8 Authentication credentials invalid\r\n");
    // No login at all: the server's refusal of MAIL FROM is the error, and it
    // begins with 5.7.0.
    smtp_.SetAuthenticationType(atNone);
    const std::string noLogin = Send(server);
    EXPECT_EQ(noLogin.substr(0, 5), "5.7.0") << noLogin;
    EXPECT_EQ(server.ReceivedCount(), 0);
}

// The message's length is found exactly before it is sent: at a SIZE equal
// to it the server takes the mail (it counts the same bytes), at one byte
// less the client refuses before MAIL FROM, with nothing of the message sent.
TEST_F(RealServerFixture, TheSizeTheServerNamesIsCheckedBeforeMailFrom) {
    int64_t exact = 0;
    {
        TAiosmtpdServer measure;
        ASSERT_EQ(Send(measure), "");
        smtp_.Host = "127.0.0.1";
        smtp_.Port = measure.Port();
        smtp_.Connect(1000);
        EXPECT_EQ(smtp_.MaxMessageSize(), 256 << 20);
        exact = smtp_.EncodedSize(message_);
        smtp_.Disconnect();
        EXPECT_GT(exact, 150000 * 4 / 3);
    }
    for (const int64_t limit : {exact, exact - 1}) {
        SCOPED_TRACE(limit);
        testing::TAiosmtpdOptions options;
        options.SizeLimit = limit;
        TAiosmtpdServer server(options);
        const std::string error = Send(server);
        const std::vector<std::string> commands = server.Commands();
        const bool mailFrom = std::find(commands.begin(), commands.end(), "MAIL clear") != commands.end();
        if (limit == exact) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(server.ReceivedCount(), 1);
        } else {
            EXPECT_EQ(error, "The message is " + std::to_string(exact) + " bytes, but the server takes at most " +
                                 std::to_string(limit) + " bytes.");
            EXPECT_FALSE(mailFrom);
            EXPECT_EQ(server.ReceivedCount(), 0);
        }
    }
}

}  // namespace
}  // namespace tavzip
