// TCP sockets on POSIX, reporting failures with Windows socket codes.
//
// The connect runs non-blocking and waits with poll() on the socket and on an
// eventfd; Abort() and Close() write the eventfd, so a connect that hangs (a listener
// whose backlog is full, an address that never answers) can be abandoned from
// the thread that started it. Sends use MSG_NOSIGNAL so that a peer that has
// gone away yields EPIPE (reported as 10053) instead of killing the process.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_host.h"

namespace tavzip {

namespace {

struct TCodeMapping {
    int hostErrno;
    int windowsCode;
};

// errno -> Windows socket code.
constexpr TCodeMapping kCodeMap[] = {
    {EINTR, 10004},        {EBADF, 10009},        {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},       {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},
    {EALREADY, 10037},     {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},   {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},     {ENETUNREACH, 10051},  {ENETRESET, 10052},    {ECONNABORTED, 10053},
    {EPIPE, 10053},        {ECONNRESET, 10054},   {ENOBUFS, 10055},      {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, 10058},    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},
};

// Raises the socket error for the current errno.
[[noreturn]] void RaiseLastError() { throw ESocketError(WindowsSocketCode(errno)); }

// An empty string means any local address. Only dotted numbers are accepted: inet_pton returns 1
// on success and does no name lookup.
bool ParseIPv4(const std::string& ip, in_addr& out) {
    if (ip.empty()) {
        out.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, ip.c_str(), &out) == 1;
}

sockaddr_in MakeAddress(const std::string& ip, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // An address that is not dotted numbers, such as a host name, is reported as 11001 (host not
    // found).
    if (!ParseIPv4(ip, address.sin_addr)) throw ESocketError(wsahostNotFound);
    return address;
}

}  // namespace

// A linear search, so EPIPE and ECONNABORTED both give 10053. An unknown errno e gives 10000 + e,
// which SocketErrorText turns back into the host's text.
int WindowsSocketCode(int hostErrno) {
    for (const auto& m : kCodeMap)
        if (m.hostErrno == hostErrno) return m.windowsCode;
    return 10000 + hostErrno;
}

// Only the first IPv4 result is used. With the AF_INET hint, ai_addr is a sockaddr_in. The list is
// freed on every path, and EAI_AGAIN is the only failure reported as try-again.
TAddressLookup LookUpIPv4(const std::string& hostName, uint8_t (&address)[4]) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(hostName.c_str(), nullptr, &hints, &result);
    if (rc != 0 || result == nullptr) {
        if (result != nullptr) freeaddrinfo(result);
        return rc == EAI_AGAIN ? TAddressLookup::alTryAgain : TAddressLookup::alNotFound;
    }
    std::memcpy(address, &reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr, 4);
    freeaddrinfo(result);
    return TAddressLookup::alFound;
}

int GetHostName(char* name, int size) { return gethostname(name, static_cast<size_t>(size)); }

// Close leaves the eventfd open, so a Connect woken by it still polls a valid descriptor. The
// eventfd is released only here or when Allocate replaces it.
TTcpSocket::~TTcpSocket() {
    Close();
    const int wake = wakeFd_.exchange(-1);
    if (wake >= 0) ::close(wake);
}

void TTcpSocket::Allocate() {
    Close();
    // Nothing ever reads the eventfd, so a wake left by an earlier Abort or Close would end the
    // next Connect's poll at once. A fresh one starts at zero. EFD_NONBLOCK keeps the writes in
    // Abort and Close from blocking.
    const int oldWake = wakeFd_.exchange(-1);
    if (oldWake >= 0) ::close(oldWake);
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) RaiseLastError();
    wakeFd_.store(wake);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) RaiseLastError();
    // aborted_ is cleared before fd_ is published, so a Connect on the new handle does not see an
    // old Abort.
    aborted_ = false;
    fd_.store(fd);
}

void TTcpSocket::Bind(const std::string& ip, uint16_t port) {
    const sockaddr_in address = MakeAddress(ip, port);
    if (::bind(Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) RaiseLastError();
}

void TTcpSocket::Connect(const std::string& ip, uint16_t port) {
    const sockaddr_in address = MakeAddress(ip, port);
    const int fd = Handle();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) RaiseLastError();
    // A connect that finishes at once skips the wait. EINPROGRESS or EINTR means the result comes
    // later, and SO_ERROR reports it after the poll.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) RaiseLastError();
        pollfd waits[2] = {{fd, POLLOUT, 0}, {wakeFd_.load(), POLLIN, 0}};
        for (;;) {
            // Waits with no time limit on either the socket becoming writable (connect finished or
            // failed) or a wake from Abort or Close.
            const int n = ::poll(waits, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) RaiseLastError();
            break;
        }
        // Aborted or closed by another thread while waiting.
        if (aborted_ || fd_.load() != fd) throw ESocketError(wsaenotsock);
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the connect's own errno, e.g. ECONNREFUSED, which is mapped to 10061.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) RaiseLastError();
        if (error != 0) throw ESocketError(WindowsSocketCode(error));
    }
    // Restores the flags read before, so the socket is blocking again for Send and Receive.
    if (fcntl(fd, F_SETFL, flags) != 0) RaiseLastError();
}

size_t TTcpSocket::Send(const void* buffer, size_t count) {
    const int fd = Handle();
    for (;;) {
        // Retries only on EINTR. A partial send is returned as is. MSG_NOSIGNAL turns a vanished
        // peer into EPIPE, reported as 10053.
        const ssize_t n = ::send(fd, buffer, count, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) RaiseLastError();
    }
}

size_t TTcpSocket::Receive(void* buffer, size_t count) {
    const int fd = Handle();
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, count, 0);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) RaiseLastError();
    }
}

bool TTcpSocket::WaitReadable(int timeoutMs) {
    // poll reports hang-up and error as ready too, so a true result can be followed by a Receive
    // that returns 0 or raises. A negative slice is passed as -1, meaning no limit.
    pollfd wait{Handle(), POLLIN, 0};
    return WaitFor(timeoutMs, [&](int slice) {
        for (;;) {
            const int n = ::poll(&wait, 1, slice < 0 ? -1 : slice);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) RaiseLastError();
            return n > 0;
        }
    });
}

size_t TTcpSocket::Write(const void* buffer, size_t count, int timeoutMs) {
    TickWait();
    const int fd = Handle();
    for (;;) {
        // Sends what the host takes without blocking and returns that count. Only when nothing
        // fits (EAGAIN) does it wait for the socket to become writable. Each retry gets the full
        // timeoutMs again.
        const ssize_t n = ::send(fd, buffer, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) RaiseLastError();
        pollfd wait{fd, POLLOUT, 0};
        const bool writable = WaitFor(timeoutMs, [&](int slice) {
            int ready = 0;
            do ready = ::poll(&wait, 1, slice < 0 ? -1 : slice);
            while (ready < 0 && errno == EINTR);
            if (ready < 0) RaiseLastError();
            return ready > 0;
        });
        if (!writable) throw ESocketError(wsaetimedout);
    }
}

void TTcpSocket::Abort() {
    // The flag is set before the wake is written, so the woken Connect sees it. The write's result
    // is ignored because any nonzero count wakes poll.
    aborted_ = true;
    const int wake = wakeFd_.load();
    if (wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }
    const int fd = fd_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void TTcpSocket::Close() {
    // The exchange makes a second call, or a call racing this one, return here. The wake is
    // written before the handle is closed.
    const int fd = fd_.exchange(-1);
    if (fd < 0) return;
    const int wake = wakeFd_.load();
    if (wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }
    ::close(fd);
}

void TTcpSocket::Listen(const std::string& ip, uint16_t port, int backlog) {
    if (!IsOpen()) Allocate();
    const int yes = 1;
    // SO_REUSEADDR lets a test rebind a port right after an earlier run. Its result is not
    // checked.
    setsockopt(Handle(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    Bind(ip, port);
    if (::listen(Handle(), backlog) != 0) RaiseLastError();
}

uint16_t TTcpSocket::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // After Listen with port 0, getsockname gives the port the host chose.
    if (getsockname(Handle(), reinterpret_cast<sockaddr*>(&address), &length) != 0) RaiseLastError();
    return ntohs(address.sin_port);
}

void TTcpSocket::AcceptInto(TTcpSocket& peer) {
    for (;;) {
        const int fd = ::accept4(Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Any earlier socket held by peer is closed first. The accepted handle is published
            // without touching peer's wake event.
            peer.Close();
            peer.fd_.store(fd);
            return;
        }
        if (errno != EINTR) RaiseLastError();
    }
}

}  // namespace tavzip
