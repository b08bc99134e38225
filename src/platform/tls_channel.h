// TLS over another channel (the connection's TCP socket), client side: the
// handshake with the server's certificate checked, then encrypted reads and
// writes with the same time limits and error codes as the channel below.
//
// Design notes:
// - The certificate must chain to a trusted root, be within its dates and
//   name the host the user configured (a DNS name, or an IPv4 address in
//   its IP entries). The trusted roots are the system's; when SSL_CERT_FILE
//   names a file of CA certificates, that file is used instead (private mail
//   servers and the tests rely on it). TLS 1.2 is the oldest version spoken.
// - Every failure of the handshake or of the TLS layer raises ETlsError with
//   a sentence naming the reason, for the user to read. Timeouts and socket
//   failures of the channel below pass through as they are (ESocketError).
// - The library stays behind this header: no type of it appears here, so a
//   host with its own TLS stack puts it behind the same class.
#pragma once

#include <memory>
#include <string>

#include "platform/channel.h"
#include "platform/platform_error.h"

namespace tavzip {

class ETlsError : public EPlatformError { using EPlatformError::EPlatformError; };

class TTlsChannel : public TChannel {
public:
    // Works over lower, which must outlive this channel.
    explicit TTlsChannel(TChannel& lower);
    ~TTlsChannel() override;
    TTlsChannel(const TTlsChannel&) = delete;
    TTlsChannel& operator=(const TTlsChannel&) = delete;

    // The client handshake for hostName (checked against the certificate),
    // finished within timeoutMs (below 0: no limit).
    void Handshake(const std::string& hostName, int timeoutMs);

    size_t Read(void* buffer, size_t count, int timeoutMs) override;
    size_t Write(const void* buffer, size_t count, int timeoutMs) override;

    // The protocol agreed ("TLSv1.3"); empty before the handshake.
    std::string Protocol() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace tavzip
