// The Winsock side of the mail peers: a listener whose accept queue is full.
// The aiosmtpd peer is a Linux child process; the Windows programs meet it in
// the end-to-end test, which the Linux side starts.
#include "support/mail_peers.h"

#include <winsock2.h>

namespace tavzip::testing {

TFullBacklogListener::TFullBacklogListener() {
    listener_.Listen("127.0.0.1", 0, 0);
    port_ = listener_.LocalPort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connect until one connect no longer completes: the queue is full then.
    for (int i = 0; i < 16; ++i) {
        const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) break;
        fillers_.push_back(static_cast<int>(s));
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) continue;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval limit{0, 200 * 1000};
        if (::select(0, nullptr, &writable, nullptr, &limit) == 0) break;
    }
}

TFullBacklogListener::~TFullBacklogListener() {
    for (const int fd : fillers_) ::closesocket(static_cast<SOCKET>(static_cast<unsigned>(fd)));
}

}  // namespace tavzip::testing
