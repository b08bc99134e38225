// Connects to an in-process server whose EHLO reply lists many AUTH
// mechanism names and reports how long the client took to greet, read the
// reply and take the names.
//
//   ehlo_bench [NAMES]     (default 400000 names, 400 to a reply line)
//
// The reply stays within what the client reads at all (lines of at most
// 16384 bytes, 1000 lines), so the figure is the cost of taking the names.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "mail/smtp_client.h"
#include "platform/socket.h"

using namespace tavzip;

namespace {

void SendAll(TTcpSocket& socket, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) sent += socket.Send(bytes.data() + sent, bytes.size() - sent);
}

// Reads until a line ends; false when the client went away.
bool ReadLine(TTcpSocket& socket) {
    char c = 0;
    while (socket.Receive(&c, 1) == 1)
        if (c == '\n') return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const long names = argc > 1 ? std::atol(argv[1]) : 400000;
    constexpr long kPerLine = 400;
    std::string reply = "250-bench.test\r\n";
    for (long first = 0; first < names; first += kPerLine) {
        reply += "250-AUTH";
        for (long i = first; i < names && i < first + kPerLine; ++i) reply += " X-MECH" + std::to_string(i);
        reply += "\r\n";
    }
    reply += "250 AUTH LOGIN\r\n";

    TTcpSocket listener;
    listener.Listen("127.0.0.1", 0, 1);
    std::thread server([&] {
        TTcpSocket peer;
        listener.AcceptInto(peer);
        SendAll(peer, "220 bench.test ready\r\n");
        if (ReadLine(peer)) SendAll(peer, reply);  // EHLO
        ReadLine(peer);                            // QUIT, or the close
        peer.Close();
    });

    TIdSMTP smtp;
    smtp.Host = "127.0.0.1";
    smtp.Port = listener.LocalPort();
    smtp.HeloName = "client.test";
    smtp.MaxLineLength = 16384;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    try {
        smtp.Connect(5000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%ld AUTH names in a reply of %zu bytes: taken in %.3f s, %zu distinct names kept\n", names,
                    reply.size(), seconds, smtp.SupportedAuthSchemes().size());
        smtp.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ehlo_bench: %s\n", e.what());
        status = 1;
    }
    server.join();
    return status;
}
