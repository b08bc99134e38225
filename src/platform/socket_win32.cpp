// TCP sockets on Winsock 2. The socket error numbers are the system's own
// here, so every failure reports WSAGetLastError() as it stands.
//
// The stack is started once, at the first socket use, and released at
// process exit. The connect runs non-blocking and waits in short select()
// slices, checking between them whether Abort() or Close() was called: a
// connect that hangs can be abandoned from the thread that started it.
// Winsock handles are kernel handle values, which fit the int the socket
// object keeps.
#include "platform/socket.h"

// winsock2.h must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/socket_host.h"
#include "platform/windows_api.h"

namespace tavzip {

namespace {

// Calls WSAStartup for version 2.2 on construction and WSACleanup on destruction, only if the
// start succeeded.
class TWinsock {
public:
    TWinsock() {
        WSADATA data{};
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~TWinsock() {
        if (started_) WSACleanup();
    }
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

void EnsureStarted() {
    // A function-local static: built once, thread-safely, at the first call and destroyed at
    // process exit. If the start failed, every later call raises WSASYSNOTREADY.
    static const TWinsock winsock;
    if (!winsock.Started()) throw ESocketError(WSASYSNOTREADY);
}

[[noreturn]] void RaiseLastError() { throw ESocketError(WSAGetLastError()); }

// Goes through unsigned, so the int is zero-extended into the wider SOCKET, not sign-extended.
SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

sockaddr_in MakeAddress(const std::string& ip, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (ip.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        throw ESocketError(wsahostNotFound);
    }
    return address;
}

}  // namespace

// Winsock errors are already Windows codes, so they are returned unchanged.
int WindowsSocketCode(int hostCode) { return hostCode; }

// Every resolver call first makes sure Winsock has been started. WSATRY_AGAIN is the only failure
// reported as try-again.
TAddressLookup LookUpIPv4(const std::string& hostName, uint8_t (&address)[4]) {
    EnsureStarted();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(hostName.c_str(), nullptr, &hints, &result);
    if (rc != 0 || result == nullptr) {
        if (result != nullptr) freeaddrinfo(result);
        return rc == WSATRY_AGAIN ? TAddressLookup::alTryAgain : TAddressLookup::alNotFound;
    }
    std::memcpy(address, &reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr, 4);
    freeaddrinfo(result);
    return TAddressLookup::alFound;
}

int GetHostName(char* name, int size) {
    EnsureStarted();
    return gethostname(name, size);
}

TTcpSocket::~TTcpSocket() { Close(); }

void TTcpSocket::Allocate() {
    EnsureStarted();
    Close();
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) RaiseLastError();
    // aborted_ is cleared before fd_ is published, so a Connect on the new socket does not see an
    // old Abort.
    aborted_ = false;
    fd_.store(static_cast<int>(s));
}

void TTcpSocket::Bind(const std::string& ip, uint16_t port) {
    const sockaddr_in address = MakeAddress(ip, port);
    if (::bind(AsSocket(Handle()), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        RaiseLastError();
}

void TTcpSocket::Connect(const std::string& ip, uint16_t port) {
    const sockaddr_in address = MakeAddress(ip, port);
    const int fd = Handle();
    const SOCKET s = AsSocket(fd);
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) RaiseLastError();
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // WSAEWOULDBLOCK is the only result that means the connect is still under way.
        if (WSAGetLastError() != WSAEWOULDBLOCK) RaiseLastError();
        for (;;) {
            // There is no wake event here, so the flags are checked around each 50 ms select. An
            // Abort or Close is noticed within about one slice.
            if (aborted_ || fd_.load() != fd) throw ESocketError(wsaenotsock);  // aborted or closed elsewhere
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval slice{0, 50 * 1000};
            // Winsock ignores the first argument. A failed connect shows in the exception set, a
            // finished one in the write set.
            const int n = ::select(0, nullptr, &writable, &failed, &slice);
            if (aborted_ || fd_.load() != fd) throw ESocketError(wsaenotsock);
            if (n == SOCKET_ERROR) RaiseLastError();
            if (n == 0) continue;
            if (FD_ISSET(s, &failed)) {
                int error = 0;
                int length = sizeof error;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
                    RaiseLastError();
                // A failure reported without an SO_ERROR value is treated as refused (10061).
                throw ESocketError(error != 0 ? error : wsaeconnrefused);
            }
            break;
        }
    }
    // Always sets blocking mode afterwards, whatever mode the socket had before.
    u_long blocking = 0;
    if (ioctlsocket(s, FIONBIO, &blocking) != 0) RaiseLastError();
}

size_t TTcpSocket::Send(const void* buffer, size_t count) {
    const SOCKET s = AsSocket(Handle());
    // Winsock takes an int length, so counts over 0x40000000 (1 GiB) are cut to that size. The
    // caller sees a short count.
    const int chunk = count > 0x40000000u ? 0x40000000 : static_cast<int>(count);
    const int n = ::send(s, static_cast<const char*>(buffer), chunk, 0);
    if (n == SOCKET_ERROR) RaiseLastError();
    return static_cast<size_t>(n);
}

size_t TTcpSocket::Receive(void* buffer, size_t count) {
    const SOCKET s = AsSocket(Handle());
    const int chunk = count > 0x40000000u ? 0x40000000 : static_cast<int>(count);
    const int n = ::recv(s, static_cast<char*>(buffer), chunk, 0);
    if (n == SOCKET_ERROR) RaiseLastError();
    return static_cast<size_t>(n);
}

namespace {

// One select() for readability or writability of s within sliceMs (below
// 0: no limit).
bool SelectOnce(SOCKET s, bool forWriting, int sliceMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Milliseconds split into seconds and microseconds, e.g. 1500 gives {1, 500000}. A negative
    // slice passes no limit, so select waits without end.
    timeval limit{sliceMs / 1000, (sliceMs % 1000) * 1000};
    const int n = ::select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr,
                           sliceMs < 0 ? nullptr : &limit);
    if (n == SOCKET_ERROR) RaiseLastError();
    return n > 0;
}

}  // namespace

bool TTcpSocket::WaitReadable(int timeoutMs) {
    const SOCKET s = AsSocket(Handle());
    return WaitFor(timeoutMs, [&](int slice) { return SelectOnce(s, false, slice); });
}

size_t TTcpSocket::Write(const void* buffer, size_t count, int timeoutMs) {
    TickWait();
    const SOCKET s = AsSocket(Handle());
    // Waits for the socket to be writable, then sends with a plain Send, which may take fewer
    // bytes than count.
    if (!WaitFor(timeoutMs, [&](int slice) { return SelectOnce(s, true, slice); }))
        throw ESocketError(wsaetimedout);
    return Send(buffer, count);
}

void TTcpSocket::Abort() {
    // Only the flag and a shutdown. A thread inside Connect notices the flag at its next check.
    aborted_ = true;
    const int fd = fd_.load();
    if (fd >= 0) ::shutdown(AsSocket(fd), SD_BOTH);
}

void TTcpSocket::Close() {
    const int fd = fd_.exchange(-1);
    if (fd < 0) return;
    ::closesocket(AsSocket(fd));
}

void TTcpSocket::Listen(const std::string& ip, uint16_t port, int backlog) {
    if (!IsOpen()) Allocate();
    // Unlike the POSIX version, no SO_REUSEADDR is set before binding.
    Bind(ip, port);
    if (::listen(AsSocket(Handle()), backlog) != 0) RaiseLastError();
}

uint16_t TTcpSocket::LocalPort() const {
    sockaddr_in address{};
    int length = sizeof address;
    if (getsockname(AsSocket(Handle()), reinterpret_cast<sockaddr*>(&address), &length) != 0) RaiseLastError();
    return ntohs(address.sin_port);
}

void TTcpSocket::AcceptInto(TTcpSocket& peer) {
    const SOCKET s = ::accept(AsSocket(Handle()), nullptr, nullptr);
    // Any earlier socket held by peer is closed only after the accept succeeds.
    if (s == INVALID_SOCKET) RaiseLastError();
    peer.Close();
    peer.fd_.store(static_cast<int>(s));
}

}  // namespace tavzip
