// STARTTLS against scripted servers that misbehave around the handshake: one
// drops the connection in the middle of it, one slips replies in clear after
// its go-ahead, one falls silent, one answers the client's hello in clear.
// None needs a certificate, so all run with the TLS of either host. Every
// failure must leave the server without an AUTH or a MAIL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/errors.h"
#include "mail/smtp_client.h"
#include "support/mail_peers.h"
#include "support/mail_session.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TScriptPeer;
using testing::TScriptServer;

class SmtpTlsScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.WriteFile("exe/TAV12345-2612151030.ZIP", std::string(1000, 'Z'));
        testing::FillSurveyMessage(message_, "Hillside School", drive_.Path("exe\\TAV12345-2612151030.ZIP"));
        smtp_.HeloName = "client.test";
        smtp_.ReadTimeout = 10000;
        smtp_.WriteTimeout = 10000;
        smtp_.SetAuthenticationType(atLogin);
        smtp_.Username = "librarian";
        smtp_.Password = "secret";
    }
    // Connect, Send, Disconnect as the mail command does; the error text or "".
    std::string Send(uint16_t port) {
        smtp_.Host = "localhost";
        smtp_.Port = port;
        return testing::SendAsTheMailCommand(smtp_, message_);
    }

    testing::TTempDrive drive_;
    TIdMessage message_;
    TIdSMTP smtp_;
};

TEST_F(SmtpTlsScriptTest, AServerDroppingTheHandshakeEndsTheCommand) {
    TScriptServer server([](TScriptPeer& peer) {
        peer.Send("220 peer.test ESMTP\r\n");
        peer.ReadLine();  // EHLO
        peer.Send("250-peer.test\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n");
        peer.ReadLine();  // STARTTLS
        peer.Send("220 2.0.0 Ready to start TLS\r\n");
        peer.ReadSlowly(1, 100);  // part of the client's hello, then gone
        peer.Close();
    });
    const std::string error = Send(server.Port());
    EXPECT_NE(error.find("during the TLS handshake"), std::string::npos) << error;
    EXPECT_FALSE(smtp_.IsConnected());
    const std::vector<std::string> lines = server.Finish();
    EXPECT_FALSE(testing::AnyLineStartsWith(lines, "AUTH"));
    EXPECT_FALSE(testing::AnyLineStartsWith(lines, "MAIL"));
}

TEST_F(SmtpTlsScriptTest, BytesSentInClearAfterTheGoAheadAreRefused) {
    // A reply slipped in after "220" would be read as if it came over TLS.
    TScriptServer server([](TScriptPeer& peer) {
        peer.Send("220 peer.test ESMTP\r\n");
        peer.ReadLine();  // EHLO
        peer.Send("250-peer.test\r\n250 STARTTLS\r\n");
        peer.ReadLine();  // STARTTLS
        peer.Send("220 Go ahead\r\n250-peer.test\r\n250 AUTH LOGIN\r\n");
        peer.ReadToEnd();
    });
    EXPECT_EQ(Send(server.Port()), "The server sent data before the TLS handshake.");
    EXPECT_FALSE(smtp_.IsConnected());
    EXPECT_FALSE(testing::AnyLineStartsWith(server.Finish(), "AUTH"));
}

TEST_F(SmtpTlsScriptTest, AHandshakeTheServerDoesNotSpeakEndsWithinTheLimit) {
    struct TCase {
        const char* Name;
        const char* Answer;    // sent once the client's hello is coming; "" sends nothing
        std::string Expected;  // the start of the error text
    };
    const std::vector<TCase> cases = {
        {"silent after the go-ahead", "", "Read timed out."},
        {"an SMTP reply instead of TLS", "500 5.5.1 What?\r\n", "The TLS handshake with the server failed ("},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string answer = c.Answer;
        TScriptServer server([answer](TScriptPeer& peer) {
            peer.Send("220 peer.test ESMTP\r\n");
            peer.ReadLine();  // EHLO
            peer.Send("250-peer.test\r\n250 STARTTLS\r\n");
            peer.ReadLine();  // STARTTLS
            peer.Send("220 Ready to start TLS\r\n");
            peer.ReadSlowly(1, 100);  // part of the client's hello
            if (!answer.empty()) peer.Send(answer);
            peer.ReadToEnd();
        });
        smtp_.ReadTimeout = 1500;
        const std::string error = Send(server.Port());
        EXPECT_EQ(error.substr(0, c.Expected.size()), c.Expected) << error;
        EXPECT_FALSE(smtp_.IsConnected());
        const std::vector<std::string> lines = server.Finish();
        EXPECT_FALSE(testing::AnyLineStartsWith(lines, "AUTH"));
        EXPECT_FALSE(testing::AnyLineStartsWith(lines, "MAIL"));
    }
}

}  // namespace
}  // namespace tavzip
