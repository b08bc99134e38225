#include "platform/loopback_listener.h"

#include <chrono>

namespace tavzip {

namespace {

constexpr int kSliceMs = 100;
constexpr int kRequestHeadLimitMs = 3000;
constexpr size_t kRequestHeadMax = 16 * 1024;

void SendAll(TTcpSocket& socket, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) done += socket.Write(bytes.data() + done, bytes.size() - done, kRequestHeadLimitMs);
}

// The request's head up to its blank line; empty when the peer sends none in time.
std::string ReadHead(TTcpSocket& socket) {
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kRequestHeadMax) {
        const size_t got = socket.Read(buffer, sizeof buffer, kRequestHeadLimitMs);
        if (got == 0) break;
        head.append(buffer, got);
    }
    return head;
}

}  // namespace

void TLoopbackListener::Open() { listener_.Listen("127.0.0.1", 0, 8); }

std::optional<std::string> TLoopbackListener::WaitForRequest(const std::string& path, int timeoutMs,
                                                             const std::function<bool()>& keepWaiting) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (keepWaiting && !keepWaiting()) return std::nullopt;
        if (!listener_.WaitReadable(kSliceMs)) continue;
        listener_.AcceptInto(peer_);
        std::string head;
        try {
            head = ReadHead(peer_);
        } catch (const EPlatformError&) {
            peer_.Close();  // a connection that never sends a request
            continue;
        }
        // "GET /callback?code=...&state=... HTTP/1.1"
        const size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const size_t firstSpace = line.find(' ');
        const size_t lastSpace = line.rfind(' ');
        std::string target;
        if (line.rfind("GET ", 0) == 0 && lastSpace > firstSpace)
            target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
        const std::string targetPath = target.substr(0, target.find('?'));
        if (!target.empty() && targetPath == path) return target;
        try {
            SendAll(peer_, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } catch (const EPlatformError&) {
        }
        peer_.Close();
    }
    return std::nullopt;
}

void TLoopbackListener::Answer(const std::string& html) {
    try {
        SendAll(peer_, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           std::to_string(html.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" +
                           html);
    } catch (const EPlatformError&) {
        // The browser went away; the program has what it needed.
    }
    peer_.Close();
}

void TLoopbackListener::Close() {
    peer_.Close();
    listener_.Close();
}

}  // namespace tavzip
