// TIdTCPClient: a channel that connects itself to Host and Port.
//
// Connect resolves the host ("LOCALHOST" and dotted quads need no lookup),
// then connects either blocking (timeout 0 or -1) or through a connect worker
// that the caller polls every 125 ms up to the time limit (ticking the
// connection's wait, whose Cancel ends it the same way); a connect still
// pending at the limit is cut short by waking the worker and closing its
// socket once the worker has finished. Name resolution runs before the limit
// starts. A port outside 1 to 65535 is refused. Any failure leaves the
// connection closed.
#pragma once

#include <cstdint>
#include <string>

#include "mail/tcp_connection.h"

namespace tavzip {

// The refusal of a port that is not a number from 1 to 65535, as Connect
// raises it (port: the number or the text as the user gave it).
std::string InvalidPortMessage(const std::string& port);

class TIdTCPClient : public TIdTCPConnection {
public:
    std::string Host;
    int32_t Port = 0;
    std::string BoundIP;    // empty = any local address
    int32_t BoundPort = 0;  // 0 = any local port
    TNotifyEvent OnConnected;

    // Connects within timeoutMs (0 or -1: as long as the platform waits).
    virtual void Connect(int32_t timeoutMs);

    // The poll step of the timed connect, in milliseconds.
    static constexpr int32_t kConnectPollStep = 125;

    // Host as an IPv4 address: "LOCALHOST" (any case) is 127.0.0.1, a dotted
    // quad stays, other names are looked up (11001 when unknown).
    static std::string ResolveHost(const std::string& host);
    static bool IsDottedQuad(const std::string& text);

private:
    void TimedConnect(const std::string& ip, int32_t timeoutMs);
};

}  // namespace tavzip
