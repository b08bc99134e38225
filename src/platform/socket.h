// TCP sockets of the host, in the shape the mail channel needs: IPv4 stream
// sockets, host-name lookup to a dotted IPv4 address, the local host name,
// and a socket error that carries Windows-style error codes.
//
// Design notes:
// - Every failure raises ESocketError whose Code() is the Windows socket code
//   (10061 refused, 10060 timed out, 10054 reset, 10053 aborted, 11001 host
//   not found, ...) and whose message is "Socket Error # CODE" CR LF and a
//   short text. The host's errno values are mapped onto those codes in one
//   table (WindowsSocketCode).
// - A blocking Connect can be cut short from another thread by Abort(): the
//   connect runs non-blocking and waits on the socket and on a wake-up event
//   at once, so Abort wakes it and it fails with 10038 (not a socket). The
//   handle stays valid until the owner calls Close() after that thread has
//   finished, so the number cannot be reused by another file under its feet.
// - Sends never raise SIGPIPE: a peer that has gone away gives an error code.
// - As a TChannel, Read and Write wait with a time limit and raise 10060 when
//   it passes; Write sends only what the host takes without blocking.
// - The owner may hand the socket the wait of its command (SetWait): reads,
//   writes and WaitReadable then wait in its slices, ticking it between them
//   (a window stays alive), and end with EWaitCancelled once it is
//   cancelled. Without one each wait is a single host wait.
// - Listeners exist for tests and benchmarks that need a loopback peer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/channel.h"
#include "platform/platform_error.h"
#include "platform/wait.h"

namespace tavzip {

// Windows socket codes used by the program.
constexpr int wsaeintr = 10004;
constexpr int wsaebadf = 10009;
constexpr int wsaenotsock = 10038;
constexpr int wsaeconnaborted = 10053;
constexpr int wsaeconnreset = 10054;
constexpr int wsaeshutdown = 10058;
constexpr int wsaetimedout = 10060;
constexpr int wsaeconnrefused = 10061;
constexpr int wsaehostunreach = 10065;
constexpr int wsahostNotFound = 11001;

// The Windows code for a host errno value (10000 + errno for values the table
// does not know, so nothing is lost).
int WindowsSocketCode(int hostErrno);
// The short text for a Windows socket code ("Connection refused.").
std::string SocketErrorText(int code);

// "Socket Error # CODE" CR LF TEXT; Code() is the Windows code.
class ESocketError : public EPlatformError {
public:
    explicit ESocketError(int code);
};

// Resolves a host name to a dotted IPv4 address ("127.0.0.1"). Raises
// ESocketError(11001) when the name is unknown.
std::string ResolveHostIPv4(const std::string& hostName);
// The name of this host as the host reports it.
std::string LocalHostName();

// One IPv4 TCP stream socket. Not copyable; Abort is safe from another
// thread while this thread is inside Connect; Close is safe to call twice.
class TTcpSocket : public TChannel {
public:
    TTcpSocket() = default;
    ~TTcpSocket() override;
    TTcpSocket(const TTcpSocket&) = delete;
    TTcpSocket& operator=(const TTcpSocket&) = delete;

    // Allocates the socket (closing any earlier one).
    void Allocate();
    // Binds to a local address ("" = any) and port (0 = any).
    void Bind(const std::string& ip, uint16_t port);
    // Connects to a dotted IPv4 address; blocks until connected, refused,
    // failed or cut short by Close() (then raises 10038).
    void Connect(const std::string& ip, uint16_t port);
    // Sends up to count bytes; returns how many went (may be fewer).
    size_t Send(const void* buffer, size_t count);
    // Receives up to count bytes; 0 means the peer closed the connection.
    size_t Receive(void* buffer, size_t count);
    // Waits until the socket is readable (data or end of stream); false when
    // timeoutMs passed first. A negative timeout waits without limit.
    bool WaitReadable(int timeoutMs);
    // TChannel: reads and writes with a time limit (10060 when it passes).
    size_t Read(void* buffer, size_t count, int timeoutMs) override;
    size_t Write(const void* buffer, size_t count, int timeoutMs) override;
    // Wakes a thread waiting in Connect (which then fails with 10038) and
    // shuts the connection down; the handle stays open until Close.
    void Abort();
    // Closes the socket and wakes a thread waiting in Connect.
    void Close();
    bool IsOpen() const { return fd_.load() >= 0; }
    // The wait that reads and writes go through; null: none. Not owned.
    void SetWait(TWait* wait) { wait_ = wait; }
    TWait* Wait() const { return wait_; }

    // Listening side (tests and benchmarks): listens on ip with port 0 for a
    // free port, then LocalPort() tells which. Accept returns a connected socket.
    void Listen(const std::string& ip, uint16_t port, int backlog);
    uint16_t LocalPort() const;
    void AcceptInto(TTcpSocket& peer);

private:
    int Handle() const;  // raises ESocketError(10038) when closed
    // waitOnce(timeoutMs) once without a wait; else in the wait's slices.
    bool WaitFor(int timeoutMs, const std::function<bool(int sliceMs)>& waitOnce);
    // Ticks the wait, if any (work that does not block keeps the window alive).
    void TickWait() {
        if (wait_ != nullptr) wait_->Tick();
    }
    TWait* wait_ = nullptr;
    std::atomic<int> fd_{-1};
    std::atomic<int> wakeFd_{-1};
    std::atomic<bool> aborted_{false};
};

}  // namespace tavzip
