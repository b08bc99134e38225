// Mail over TLS against Debian's aiosmtpd with a throwaway CA made by the
// openssl command: STARTTLS with a login delivering the archive intact, TLS
// from the first byte, certificates that fail each check, and a server
// without STARTTLS spoken to in clear. Every failure must leave the server
// without an AUTH or a MAIL. Below the SMTP client, the TLS channel must hand
// each record it makes to the socket whole, in one write. (The scripted servers that misbehave around the
// handshake are in smtp_tls_script_test.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "mail/errors.h"
#include "mail/smtp_client.h"
#include "platform/socket.h"
#include "platform/tls_channel.h"
#include "support/mail_peers.h"
#include "support/mail_session.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TAiosmtpdOptions;
using testing::TAiosmtpdServer;
using testing::TTestCertificates;

// Sets SSL_CERT_FILE for one test and puts the old value back.
class TCertFileSetting {
public:
    explicit TCertFileSetting(const std::optional<std::string>& file) {
        if (const char* old = std::getenv("SSL_CERT_FILE")) old_ = old;
        if (file) setenv("SSL_CERT_FILE", file->c_str(), 1);
        else unsetenv("SSL_CERT_FILE");
    }
    ~TCertFileSetting() {
        if (old_) setenv("SSL_CERT_FILE", old_->c_str(), 1);
        else unsetenv("SSL_CERT_FILE");
    }

private:
    std::optional<std::string> old_;
};

// A channel that passes everything to the socket below and keeps each write.
class TWriteRecorder : public TChannel {
public:
    explicit TWriteRecorder(TChannel& lower) : lower_(lower) {}
    std::vector<std::string> Writes;
    size_t Read(void* buffer, size_t count, int timeoutMs) override { return lower_.Read(buffer, count, timeoutMs); }
    size_t Write(const void* buffer, size_t count, int timeoutMs) override {
        const size_t n = lower_.Write(buffer, count, timeoutMs);
        Writes.emplace_back(static_cast<const char*>(buffer), n);
        return n;
    }

private:
    TChannel& lower_;
};

// The sizes of the TLS records that make up bytes, header included; empty
// when bytes do not end with a whole record.
std::vector<size_t> RecordSizes(const std::string& bytes) {
    std::vector<size_t> sizes;
    size_t at = 0;
    while (at + 5 <= bytes.size()) {
        const size_t length = static_cast<uint8_t>(bytes[at + 3]) << 8 | static_cast<uint8_t>(bytes[at + 4]);
        sizes.push_back(5 + length);
        at += 5 + length;
    }
    if (at != bytes.size()) sizes.clear();
    return sizes;
}

class SmtpTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TTestCertificates::Get().Ready()) GTEST_SKIP() << "the openssl command could not make the certificates";
        std::mt19937 random(11);
        archive_.resize(200000);
        for (char& b : archive_) b = static_cast<char>(random());
        drive_.WriteFile("exe/TAV12345-2612151030.ZIP", archive_);
        testing::FillSurveyMessage(message_, "Hillside School", drive_.Path("exe\\TAV12345-2612151030.ZIP"));
        smtp_.HeloName = "client.test";
        smtp_.ReadTimeout = 10000;
        smtp_.WriteTimeout = 10000;
    }
    // Connect, Send, Disconnect as the mail command does; the error text or "".
    std::string Send(const std::string& host, uint16_t port) {
        smtp_.Host = host;
        smtp_.Port = port;
        return testing::SendAsTheMailCommand(smtp_, message_);
    }
    static TAiosmtpdOptions StartTls(const std::string& certificate) {
        const TTestCertificates& c = TTestCertificates::Get();
        TAiosmtpdOptions options;
        options.User = "librarian";
        options.Password = "secret";
        options.RequireAuth = true;
        options.TlsCert = c.Cert(certificate);
        options.TlsKey = c.Key(certificate);
        return options;
    }
    void LogIn() {
        smtp_.SetAuthenticationType(atLogin);
        smtp_.Username = "librarian";
        smtp_.Password = "secret";
    }

    testing::TTempDrive drive_;
    std::string archive_;
    TIdMessage message_;
    TIdSMTP smtp_;
};

TEST_F(SmtpTlsTest, StartTlsWithLoginDeliversTheArchiveIntact) {
    const TCertFileSetting trust(TTestCertificates::Get().CaFile());
    TAiosmtpdServer server(StartTls("good"));
    ASSERT_TRUE(server.Started());
    LogIn();
    EXPECT_EQ(Send("localhost", server.Port()), "");
    ASSERT_EQ(server.ReceivedCount(), 1);
    const testing::TReceivedMail mail = server.Received(1);
    EXPECT_EQ(mail.Field("authenticated"), "yes");
    EXPECT_EQ(mail.Field("attachment_name"), "TAV12345-2612151030.ZIP");
    EXPECT_TRUE(mail.Attachment == archive_) << "attachment of " << mail.Attachment.size() << " bytes differs";
    // In clear only the first EHLO and STARTTLS; EHLO again over TLS.
    const std::vector<std::string> commands = server.Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "EHLO clear");
    EXPECT_EQ(commands[1], "STARTTLS clear");
    EXPECT_EQ(commands[2], "EHLO tls");
    for (size_t i = 2; i < commands.size(); ++i) EXPECT_EQ(commands[i].substr(commands[i].find(' ')), " tls");
    EXPECT_TRUE(testing::AnyLineStartsWith(commands, "AUTH tls"));
}

TEST_F(SmtpTlsTest, TlsFromTheFirstByteOnPort465OrByTheSetting) {
    const TCertFileSetting trust(TTestCertificates::Get().CaFile());
    TAiosmtpdOptions options = StartTls("good");
    options.ImplicitTls = true;
    // Port 465 itself where it can be bound (as root, and when free).
    std::optional<TAiosmtpdServer> server;
    if (geteuid() == 0) {
        options.Port = TIdSMTP::kImplicitTLSPort;
        server.emplace(options);
    }
    if (!server || !server->Started()) {
        options.Port = 0;
        server.emplace(options);
        smtp_.ImplicitTLS = true;
    }
    ASSERT_TRUE(server->Started());
    LogIn();
    EXPECT_EQ(Send("127.0.0.1", server->Port()), "");
    ASSERT_EQ(server->ReceivedCount(), 1);
    EXPECT_TRUE(server->Received(1).Attachment == archive_);
    EXPECT_EQ(server->Commands().front(), "EHLO tls");
}

TEST_F(SmtpTlsTest, EachRecordReachesTheSocketWholeInOneWrite) {
    const TCertFileSetting trust(TTestCertificates::Get().CaFile());
    TAiosmtpdOptions options = StartTls("good");
    options.ImplicitTls = true;
    TAiosmtpdServer server(options);
    ASSERT_TRUE(server.Started());
    TTcpSocket socket;
    socket.Allocate();
    socket.Connect("127.0.0.1", server.Port());
    TWriteRecorder recorder(socket);
    TTlsChannel tls(recorder);
    tls.Handshake("127.0.0.1", 10000);
    char greeting[512];
    ASSERT_GT(tls.Read(greeting, sizeof greeting, 10000), 0u);
    // Three writes of a full record's worth (the size of the SMTP client's
    // sends in DATA), then a short one: four records, each one write.
    std::string commands;
    while (commands.size() < 3 * 16384) commands += "NOOP\r\n";
    commands.resize(3 * 16384);
    const std::vector<std::string> writes = {commands.substr(0, 16384), commands.substr(16384, 16384),
                                             commands.substr(32768), "QUIT\r\n"};
    recorder.Writes.clear();
    for (const std::string& text : writes) ASSERT_EQ(tls.Write(text.data(), text.size(), 10000), text.size());
    ASSERT_EQ(recorder.Writes.size(), 4u);
    for (const std::string& sent : recorder.Writes) EXPECT_EQ(RecordSizes(sent).size(), 1u) << sent.size();
    // The replies are read to the server's close, so that it is never left
    // answering a peer that is gone.
    char replies[16384];
    while (tls.Read(replies, sizeof replies, 10000) > 0) {
    }
}

TEST_F(SmtpTlsTest, CertificateFailuresNameTheReasonAndSendNothingMore) {
    struct TCase {
        const char* Name;
        const char* Certificate;
        const char* Host;
        bool TrustTestCa;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {"signed by an unknown CA", "untrusted", "localhost", true,
         "The server's certificate is not trusted (unable to get local issuer certificate)."},
        {"the test CA without SSL_CERT_FILE", "good", "localhost", false,
         "The server's certificate is not trusted (unable to get local issuer certificate)."},
        {"another host's name", "wronghost", "localhost", true,
         "The server's certificate is not made out to localhost (hostname mismatch)."},
        {"an address it does not name", "wronghost", "127.0.0.1", true,
         "The server's certificate is not made out to 127.0.0.1 (IP address mismatch)."},
        {"expired", "expired", "localhost", true, "The server's certificate has expired (certificate has expired)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCertFileSetting trust(c.TrustTestCa ? std::optional<std::string>(TTestCertificates::Get().CaFile())
                                                   : std::nullopt);
        TAiosmtpdServer server(StartTls(c.Certificate));
        ASSERT_TRUE(server.Started());
        LogIn();
        EXPECT_EQ(Send(c.Host, server.Port()), c.Expected);
        EXPECT_FALSE(smtp_.IsConnected());
        const std::vector<std::string> commands = server.Commands();
        EXPECT_FALSE(testing::AnyLineStartsWith(commands, "AUTH")) << commands.size();
        EXPECT_FALSE(testing::AnyLineStartsWith(commands, "MAIL"));
        EXPECT_FALSE(testing::AnyLineStartsWith(commands, "QUIT"));
        EXPECT_EQ(server.ReceivedCount(), 0);
    }
}

TEST_F(SmtpTlsTest, AServerWithoutStartTlsIsSpokenToInClear) {
    const TCertFileSetting trust(TTestCertificates::Get().CaFile());
    TAiosmtpdServer server("librarian", "secret", true);
    ASSERT_TRUE(server.Started());
    LogIn();
    EXPECT_EQ(Send("localhost", server.Port()), "");
    ASSERT_EQ(server.ReceivedCount(), 1);
    EXPECT_TRUE(server.Received(1).Attachment == archive_);
    for (const std::string& command : server.Commands()) EXPECT_EQ(command.substr(command.find(' ')), " clear");
}

}  // namespace
}  // namespace tavzip
