// The timed connect: a hanging connect (a loopback listener whose accept
// queue is full) ends with "Connect timed out." after about the limit; a
// refused one with the socket error at the end of the first 125 ms step.
// Also host resolution, the socket-error texts of the Windows codes, and the
// command's wait that every connect, read and write goes through.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "mail/errors.h"
#include "mail/tcp_client.h"
#include "platform/socket.h"
#include "platform/wait.h"
#include "support/mail_peers.h"

namespace tavzip {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(TimedConnectTest, HangingConnectTimesOutAfterTheLimit) {
    testing::TFullBacklogListener listener;
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = listener.Port();
    const auto start = Clock::now();
    try {
        client.Connect(1000);
        FAIL() << "connected";
    } catch (const EIdConnectTimeout& e) {
        EXPECT_STREQ(e.what(), "Connect timed out.");
    }
    const double took = SecondsSince(start);
    EXPECT_GE(took, 0.95);
    EXPECT_LT(took, 2.5);
    EXPECT_FALSE(client.IsConnected());
}

// Each wait of the connection (a connect that hangs, a reply that never
// comes, a write the server never takes) ticks the wait it was handed, and a
// Cancel from the tick ends it at once, long before its own limit.
TEST(ConnectionWaitTest, EveryWaitTicksAndEndsWhenCancelled) {
    struct TCase {
        const char* name;
        std::function<void(TIdTCPClient&, uint16_t serverPort, uint16_t hangingPort)> run;
    };
    const TCase cases[] = {
        {"connect", [](TIdTCPClient& c, uint16_t, uint16_t hanging) {
             c.Port = hanging;
             c.Connect(20000);
         }},
        {"read", [](TIdTCPClient& c, uint16_t server, uint16_t) {
             c.Port = server;
             c.Connect(1000);
             c.ReadReply();
         }},
        {"write", [](TIdTCPClient& c, uint16_t server, uint16_t) {
             c.Port = server;
             c.Connect(1000);
             const std::string block(1 << 20, 'x');
             for (;;) c.WriteText(block);  // the server reads nothing
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TFullBacklogListener hanging;
        // Sends nothing and takes a byte now and then, until the client goes.
        testing::TScriptServer silent([](testing::TScriptPeer& peer) { peer.ReadSlowly(200, 50); });
        int ticks = 0;
        TWait* self = nullptr;
        TWait ticking([&] {
            if (++ticks == 4) self->Cancel();
        });
        self = &ticking;
        TIdTCPClient client;
        client.Host = "127.0.0.1";
        client.ReadTimeout = 20000;
        client.WriteTimeout = 20000;
        client.SetWait(&ticking);
        const auto start = Clock::now();
        EXPECT_THROW(c.run(client, silent.Port(), hanging.Port()), EWaitCancelled);
        EXPECT_LT(SecondsSince(start), 2.0);
        EXPECT_GE(ticks, 4);
        client.TIdTCPConnection::Disconnect();
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(TimedConnectTest, RefusedConnectRaisesTheSocketErrorAfterOneStep) {
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = testing::ClosedLoopbackPort();
    const auto start = Clock::now();
    try {
        client.Connect(1000);
        FAIL() << "connected";
    } catch (const EIdConnectException& e) {
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    const double took = SecondsSince(start);
    EXPECT_GE(took, 0.12);
    EXPECT_LT(took, 0.6);
    EXPECT_FALSE(client.IsConnected());
}

TEST(TimedConnectTest, BlockingConnectRefusedRaisesEIdSocketError) {
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = testing::ClosedLoopbackPort();
    try {
        client.Connect(-1);
        FAIL() << "connected";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), 10061);
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
}

TEST(TimedConnectTest, ClientCanConnectAgainAfterAFailure) {
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = testing::ClosedLoopbackPort();
    EXPECT_THROW(client.Connect(1000), EIdConnectException);
    testing::TScriptServer server([](testing::TScriptPeer& peer) { peer.ReadToEnd(); });
    client.Port = server.Port();
    client.Connect(1000);
    EXPECT_TRUE(client.IsConnected());
    client.Disconnect();
}

TEST(ResolveHostTest, LocalhostAndDottedQuadsNeedNoLookupUnknownNamesGive11001) {
    EXPECT_EQ(TIdTCPClient::ResolveHost("LOCALHOST"), "127.0.0.1");
    EXPECT_EQ(TIdTCPClient::ResolveHost("localhost"), "127.0.0.1");
    EXPECT_EQ(TIdTCPClient::ResolveHost("10.1.2.3"), "10.1.2.3");
    for (const char* text : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "a.b.c.d", "1.2.3.4 ", ""})
        EXPECT_FALSE(TIdTCPClient::IsDottedQuad(text)) << text;
    try {
        TIdTCPClient::ResolveHost("no-such-host.invalid");
        FAIL() << "resolved";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), 11001);
        EXPECT_STREQ(e.what(), "Socket Error # 11001\r\nHost not found.");
    }
}

// The host's resolver itself (no dotted-quad short cut): its answer is
// written byte by byte in the order the address goes on the wire.
TEST(ResolveHostTest, TheHostResolverAnswersAsADottedQuad) {
    EXPECT_EQ(ResolveHostIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveHostIPv4("10.1.2.3"), "10.1.2.3");
    EXPECT_FALSE(LocalHostName().empty());
}

TEST(SocketErrorTest, HostErrorNumbersMapOntoWindowsCodesAndTexts) {
    if (WindowsSocketCode(wsaeconnrefused) == wsaeconnrefused)
        GTEST_SKIP() << "this host's socket error numbers are the Windows codes themselves";
    struct {
        int hostErrno;
        int code;
        const char* text;
    } const cases[] = {
        {ETIMEDOUT, 10060, "Connection timed out."},       {ECONNREFUSED, 10061, "Connection refused."},
        {ECONNRESET, 10054, "Connection reset by peer."},  {ECONNABORTED, 10053, "Software caused connection abort."},
        {EPIPE, 10053, "Software caused connection abort."}, {EHOSTUNREACH, 10065, "No route to host."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsSocketCode(c.hostErrno), c.code);
        const ESocketError error(c.code);
        EXPECT_EQ(std::string(error.what()), "Socket Error # " + std::to_string(c.code) + "\r\n" + c.text);
        EXPECT_EQ(error.Code(), c.code);
    }
    EXPECT_EQ(SocketErrorText(11001), "Host not found.");
}

}  // namespace
}  // namespace tavzip
