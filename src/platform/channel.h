// A byte stream to a peer with time limits on every wait: what the mail
// channel reads and writes through. The plain TCP socket is one; TLS over a
// socket (tls_channel.h) is another, put in its place when a connection is
// upgraded.
//
// A wait that passes its limit raises ESocketError with the Windows code for
// a timeout (10060), so that callers tell a silent peer from a failed one by
// the code alone. A limit below 0 waits as long as the host waits.
#pragma once

#include <cstddef>

namespace tavzip {

class TChannel {
public:
    virtual ~TChannel() = default;
    // Reads 1 to count bytes, waiting up to timeoutMs for the first; 0 means
    // the peer ended the stream.
    virtual size_t Read(void* buffer, size_t count, int timeoutMs) = 0;
    // Writes 1 to count bytes, waiting up to timeoutMs for the peer to take
    // any; returns how many went.
    virtual size_t Write(const void* buffer, size_t count, int timeoutMs) = 0;
};

}  // namespace tavzip
