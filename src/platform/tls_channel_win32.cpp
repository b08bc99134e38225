// TLS on Windows belongs to the system's Schannel, which this build does not
// use yet: a connection that asks for TLS is refused with a sentence saying
// so, before any byte of the handshake, instead of mail going out in clear.
#include "platform/tls_channel.h"

namespace tavzip {

namespace {

[[noreturn]] void Unavailable() {
    throw ETlsError("TLS is not available in the Windows build of this program yet.");
}

}  // namespace

struct TTlsChannel::TImpl {};

TTlsChannel::TTlsChannel(TChannel& /*lower*/) : impl_(std::make_unique<TImpl>()) {}
TTlsChannel::~TTlsChannel() = default;

void TTlsChannel::Handshake(const std::string& /*hostName*/, int /*timeoutMs*/) { Unavailable(); }
size_t TTlsChannel::Read(void* /*buffer*/, size_t /*count*/, int /*timeoutMs*/) { Unavailable(); }
size_t TTlsChannel::Write(const void* /*buffer*/, size_t /*count*/, int /*timeoutMs*/) { Unavailable(); }
std::string TTlsChannel::Protocol() const { return std::string(); }

}  // namespace tavzip
