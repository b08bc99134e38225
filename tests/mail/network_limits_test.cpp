// No endless wait and no stale state on the network: servers that never
// greet, go silent after DATA, send a byte at a time, read too slowly or
// never end a reply each end the command with a timeout; a new connection
// starts without the last one's login; a port outside 1 to 65535 is refused;
// a connect cut short keeps its socket until the worker has let go of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

constexpr int32_t kLimitMs = 1000;

// Plays the dialogue up to the 354 reply to DATA.
void PlayUpToData(TScriptPeer& peer) {
    peer.Send("220 peer.test ESMTP\r\n");
    for (;;) {
        const std::string line = peer.ReadLine();
        if (peer.Eof()) return;
        const std::string verb = line.substr(0, 4);
        if (verb == "EHLO") peer.Send("250 peer.test\r\n");
        else if (verb == "DATA") return peer.Send("354 go ahead\r\n");
        else peer.Send("250 OK\r\n");
    }
}

TEST(NetworkLimitsTest, MisbehavingServersEndTheCommandWithATimeout) {
    struct TCase {
        const char* Name;
        TScriptServer::TScript Script;
        std::string Expected;
        bool LargeAttachment = false;
    };
    const std::vector<TCase> cases = {
        {"accepts and never greets", [](TScriptPeer& peer) { peer.ReadToEnd(); }, "Read timed out."},
        {"silent after DATA",
         [](TScriptPeer& peer) {
             PlayUpToData(peer);
             peer.ReadToEnd();
         },
         "Read timed out."},
        {"a byte at a time",
         [](TScriptPeer& peer) {
             for (const char c : std::string("220 peer.test a very slow greeting\r\n")) {
                 peer.Send(std::string(1, c));
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
             }
             peer.ReadToEnd();
         },
         "Read timed out."},
        {"reads slowly",
         [](TScriptPeer& peer) {
             PlayUpToData(peer);
             peer.ReadSlowly(1000000, 20);  // until the server is stopped
         },
         "Write timed out.", true},
        {"a reply that never ends",
         [](TScriptPeer& peer) {
             peer.Send("220-a\r\n221 x\r\n");
             peer.ReadToEnd();
         },
         "Read timed out."},
    };
    // The large attachment is more than the socket buffers of both sides
    // hold, so a reader that falls behind stalls the writer.
    testing::TTempDrive drive;
    std::string archive(8 << 20, '\0');
    std::mt19937 random(7);
    for (char& b : archive) b = static_cast<char>(random());
    drive.WriteFile("out/TAV42-2612151030.ZIP", archive);
    drive.WriteFile("out/TAV42-2612151031.ZIP", archive.substr(0, 1000));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptServer server(c.Script);
        TIdSMTP smtp;
        smtp.Host = "127.0.0.1";
        smtp.Port = server.Port();
        smtp.HeloName = "client.test";
        smtp.ReadTimeout = kLimitMs;
        smtp.WriteTimeout = kLimitMs;
        TIdMessage message;
        message.From.Address = "library@school.example";
        message.Recipients.SetAddressText("survey@support.example.com");
        TIdAttachment::Create(message.MessageParts,
                              drive.Path(c.LargeAttachment ? "out\\TAV42-2612151030.ZIP" : "out\\TAV42-2612151031.ZIP"));
        const auto start = std::chrono::steady_clock::now();
        const std::string error = testing::SendAsTheMailCommand(smtp, message);
        EXPECT_EQ(error, c.Expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        // The server's destructor stops the script.
    }
}

TEST(NetworkLimitsTest, ConnectStartsWithoutTheLastConnectionsLogin) {
    // The first server takes the login and then drops the connection at MAIL,
    // so the client is never told to disconnect.
    TScriptServer first([](TScriptPeer& peer) {
        peer.Send("220 peer.test\r\n");
        peer.ReadLine();  // EHLO
        peer.Send("250-peer.test\r\n250 AUTH LOGIN\r\n");
        peer.ReadLine();  // RSET
        peer.Send("250 OK\r\n");
        peer.ReadLine();  // AUTH LOGIN
        peer.Send("334 VXNlcm5hbWU6\r\n");
        peer.ReadLine();
        peer.Send("334 UGFzc3dvcmQ6\r\n");
        peer.ReadLine();
        peer.Send("235 2.7.0 OK\r\n");
        peer.ReadLine();  // MAIL
        peer.Close();
    });
    TIdSMTP smtp;
    smtp.Host = "127.0.0.1";
    smtp.Port = first.Port();
    smtp.HeloName = "client.test";
    smtp.SetAuthenticationType(atLogin);
    smtp.Username = "librarian";
    smtp.Password = "secret";
    TIdMessage message;
    message.From.Address = "library@school.example";
    message.Recipients.SetAddressText("survey@support.example.com");
    smtp.Connect(1000);
    EXPECT_THROW(smtp.Send(message), EIdException);
    first.Finish();
    EXPECT_FALSE(smtp.IsConnected());

    TSmtpRecord record;
    TScriptServer second([&](TScriptPeer& peer) { PlaySmtp(peer, TSmtpPlay{}, record); });
    smtp.Port = second.Port();
    smtp.Connect(1000);
    EXPECT_FALSE(smtp.Authenticated());
    smtp.Send(message);
    smtp.Disconnect();
    second.Finish();
    EXPECT_NE(std::find(record.Commands.begin(), record.Commands.end(), "AUTH LOGIN"), record.Commands.end());
}

TEST(NetworkLimitsTest, PortsOutsideTheRangeAreRefusedBeforeAnyConnect) {
    for (const int32_t port : {0, -25, 65536, 65561}) {
        SCOPED_TRACE(port);
        TIdSMTP smtp;
        smtp.Host = "127.0.0.1";
        smtp.Port = port;
        try {
            smtp.Connect(1000);
            ADD_FAILURE() << "connected";
        } catch (const EIdException& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid port " + std::to_string(port) + ": a port is a number from 1 to 65535.");
        }
        EXPECT_FALSE(smtp.IsConnected());
    }
}

TEST(NetworkLimitsTest, AnAbortedConnectKeepsItsSocketUntilClosed) {
    testing::TFullBacklogListener listener;
    TTcpSocket socket;
    socket.Allocate();
    int code = 0;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        try {
            socket.Connect("127.0.0.1", listener.Port());
        } catch (const ESocketError& e) {
            code = e.Code();
        }
        returned = true;
    });
    // The connect has started once the system gave the socket its local
    // port; an abort before that would fail the same way and show nothing.
    const auto boundPort = [&socket]() -> uint16_t {
        try {
            return socket.LocalPort();
        } catch (const ESocketError&) {
            return 0;  // not bound yet (Windows refuses to name an unbound socket)
        }
    };
    for (int i = 0; i < 10000 && boundPort() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(boundPort(), 0) << "the connect never started";
    EXPECT_FALSE(returned) << "the connect to a full backlog ended by itself";
    socket.Abort();
    worker.join();
    EXPECT_EQ(code, wsaenotsock);
    // The handle is still this socket's: nothing else can have taken its number.
    EXPECT_TRUE(socket.IsOpen());
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
}

}  // namespace
}  // namespace tavzip
