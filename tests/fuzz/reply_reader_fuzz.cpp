// Fuzzes the line and reply reader of the mail channel with arbitrary bytes
// from the server. Each input travels over a fresh loopback connection: the
// peer sends it and closes, and the client reads replies until the channel
// raises. Only the channel's own errors may come out; anything else (a crash,
// an out-of-bounds read, another exception) is a finding.
//
// The first byte picks the reader's settings: a small or the default maximum
// line length, and maException or maSplit, so that both paths of the line
// limit are covered with short inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/errors.h"
#include "mail/tcp_client.h"
#include "platform/socket.h"

using namespace tavzip;

namespace {

TTcpSocket& Listener() {
    static TTcpSocket* listener = [] {
        auto* socket = new TTcpSocket;
        socket->Listen("127.0.0.1", 0, 16);
        return socket;
    }();
    return *listener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t settings = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = Listener().LocalPort();
    client.MaxLineLength = (settings & 1) ? 16 + (settings >> 2) : 16384;
    client.MaxLineAction = (settings & 2) ? maSplit : maException;
    client.Connect(0);
    {
        TTcpSocket peer;
        Listener().AcceptInto(peer);
        size_t sent = 0;
        while (sent < bytes.size()) sent += peer.Send(bytes.data() + sent, bytes.size() - sent);
        peer.Close();
    }
    try {
        for (int replies = 0; replies < 100000; ++replies) {
            client.ReadReply();
            const TIdRFCReply& reply = client.LastReply();
            if (reply.Text.empty()) __builtin_trap();  // a reply always has a line
            try {
                client.CheckReply(reply.NumericCode, {250, 251});
            } catch (const EIdProtocolReplyError& e) {
                if (e.ReplyErrorCode() != reply.NumericCode) __builtin_trap();
            }
        }
    } catch (const EIdException&) {
        // the channel's errors: closed, line too long, socket errors
    }
    client.Disconnect();
    return 0;
}
