// What the two TLS sides (OpenSSL on Linux, Schannel on Windows) share: the
// time limit of one operation, writing a whole record to the channel below,
// and the sentences that tell the user why a
// handshake failed, so that both builds word a refusal the same way.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/socket.h"

namespace tavzip {

// The time left of one operation's limit, as a channel timeout (below 0: no
// limit).
class TDeadline {
public:
    explicit TDeadline(int timeoutMs)
        : limited_(timeoutMs >= 0),
          at_(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0))) {}
    int Remaining() const {
        if (!limited_) return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(at_ - std::chrono::steady_clock::now()).count();
        return left < 0 ? 0 : static_cast<int>(left);
    }

private:
    bool limited_;
    std::chrono::steady_clock::time_point at_;
};

// Writes all count bytes to channel within the deadline; a channel that
// takes nothing counts as an aborted connection (ESocketError 10053).
void WriteAll(TChannel& channel, const char* bytes, size_t count, const TDeadline& deadline);

// Why a server's certificate was refused; the reason in brackets is the
// check's own short text ("certificate has expired").
enum class TCertificateProblem { Untrusted, Expired, NotYetValid, WrongName };
std::string CertificateFailureText(TCertificateProblem problem, const std::string& hostName,
                                   const std::string& reason);

// A channel failure met during the handshake: a timeout passes as it is
// (the caller tells a silent server by its code), anything else becomes
// ETlsError("The connection was lost during the TLS handshake (...).").
[[noreturn]] void RaiseHandshakeChannelFailure(const ESocketError& failure);

}  // namespace tavzip
