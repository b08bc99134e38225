// The parts of the socket layer that every host shares: the short texts of
// the Windows socket codes and the error that carries them, the address
// look-up and the local host name around the host's calls (socket_host.h),
// and the socket's handle check, its waits and timed read.
#include "platform/socket.h"

#include <cstring>

#include "platform/socket_host.h"

namespace tavzip {

namespace {

// Pairs a Windows socket code with its short text. SocketErrorText searches kCodeTexts linearly,
// so each code should appear only once.
struct TCodeText {
    int code;
    const char* text;
};

// Includes 11002 for a resolver that failed only for now. ResolveHostIPv4 raises it for
// alTryAgain.
constexpr TCodeText kCodeTexts[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10045, "Operation not supported on socket."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {11001, "Host not found."},
    {11002, "Non-authoritative response: Host not found."},
};

}  // namespace

// Takes the text from the table first. A code between 10001 and 10999 that is not listed is read
// as 10000 plus a host errno, the form WindowsSocketCode gives unknown values. For example, 10200
// gives the host's strerror(200). Any other code gives the generic text.
std::string SocketErrorText(int code) {
    for (const auto& t : kCodeTexts)
        if (t.code == code) return t.text;
    if (code > 10000 && code < 11000) return std::strerror(code - 10000);
    return "Unknown socket error.";
}

// The message is built from the code alone, e.g. 10061 gives "Socket Error # 10061" CR LF
// "Connection refused.". The same code is passed on as Code().
ESocketError::ESocketError(int code)
    : EPlatformError("Socket Error # " + std::to_string(code) + "\r\n" + SocketErrorText(code), code) {}

std::string ResolveHostIPv4(const std::string& hostName) {
    uint8_t address[4] = {};
    const TAddressLookup found = LookUpIPv4(hostName, address);
    if (found != TAddressLookup::alFound)
        throw ESocketError(found == TAddressLookup::alTryAgain ? 11002 : wsahostNotFound);
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
           std::to_string(address[3]);
}

std::string LocalHostName() {
    char name[256] = {};
    // Passes one byte less than the buffer, so the zeroed last byte always ends the string even
    // when the name is cut off. Any failure falls back to "localhost".
    if (GetHostName(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

int TTcpSocket::Handle() const {
    // Loads fd_ once, so the value checked is the value returned even if another thread closes the
    // socket meanwhile.
    const int fd = fd_.load();
    if (fd < 0) throw ESocketError(wsaenotsock);
    return fd;
}

bool TTcpSocket::WaitFor(int timeoutMs, const std::function<bool(int sliceMs)>& waitOnce) {
    // With no wait, the whole timeout goes to one host wait. Otherwise the wait gets the timeout
    // and the callback and calls it once per slice.
    if (wait_ == nullptr) return waitOnce(timeoutMs);
    return wait_->WaitInSlices(timeoutMs, waitOnce);
}

size_t TTcpSocket::Read(void* buffer, size_t count, int timeoutMs) {
    // Ticks before waiting, so the window is serviced even when data is already waiting and the
    // wait returns at once. A result of 0 from Receive means the peer closed the connection.
    TickWait();
    if (!WaitReadable(timeoutMs)) throw ESocketError(wsaetimedout);
    return Receive(buffer, count);
}

}  // namespace tavzip
