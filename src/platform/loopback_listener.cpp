/*
 * Waits on the loopback listener for the browser's callback. Each slice of WaitForRequest accepts
 * the connections that are waiting and then reads every open connection's head as far as its data
 * allows. A finished head for the path is kept in taken_ until Answer replies to it. Any other
 * finished head gets a 404, and the wait goes on. Open comes first, then WaitForRequest, then
 * Answer, and Close releases everything.
 */
#include "platform/loopback_listener.h"

#include <algorithm>
#include <chrono>

namespace tavzip {

namespace {

using Clock = std::chrono::steady_clock;

// The poll between reads of the connections, when some are open.
constexpr int kConnectionPollMs = 10;

// Write may send fewer bytes than asked, so this loops until all are out, passing
// kRequestHeadLimitMs to each Write; anything Write raises goes to the caller.
void SendAll(TTcpSocket& socket, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size())
        done += socket.Write(bytes.data() + done, bytes.size() - done, TLoopbackListener::kRequestHeadLimitMs);
}

// "GET /callback?code=...&state=... HTTP/1.1": the target, or "" for
// anything else.
std::string TargetOf(const std::string& head) {
    // Only the request line, up to the first CRLF, is looked at.
    const std::string line = head.substr(0, head.find("\r\n"));
    const size_t firstSpace = line.find(' ');
    const size_t lastSpace = line.rfind(' ');
    // There must be a space after the target: "GET /x" has one space, so lastSpace equals
    // firstSpace and gives "". For "GET /cb?x=1 HTTP/1.1" the spaces sit at 3 and 11, so the
    // result is substr(4, 7), "/cb?x=1".
    if (line.rfind("GET ", 0) != 0 || lastSpace <= firstSpace) return "";
    return line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
}

}  // namespace

struct TLoopbackListener::TConnection {
    TTcpSocket Socket;
    std::string Head;
    // Set once, when the connection is made, so a client trickling bytes cannot stretch its time
    // past kRequestHeadLimitMs.
    Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(kRequestHeadLimitMs);
};

TLoopbackListener::TLoopbackListener() = default;
TLoopbackListener::~TLoopbackListener() = default;

// Port 0 lets the system choose; Port() reports the one chosen.
void TLoopbackListener::Open() { listener_.Listen("127.0.0.1", 0, 16); }

void TLoopbackListener::AcceptWaiting() {
    while (listener_.WaitReadable(0)) {
        auto connection = std::make_unique<TConnection>();
        listener_.AcceptInto(connection->Socket);
        // New connections are pushed at the back, so erasing the front closes the oldest: a ninth
        // accept drops the first of eight.
        if (connections_.size() >= kConnectionsMax) connections_.erase(connections_.begin());
        connections_.push_back(std::move(connection));
    }
}

std::optional<std::string> TLoopbackListener::ReadConnections(const std::string& path) {
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < connections_.size();) {
        TConnection& c = *connections_[i];
        // now is taken once per call, so every connection is judged against the same instant.
        bool drop = now >= c.Deadline;
        try {
            char buffer[2048];
            // Reads only what is already readable (wait 0), so one slow client never blocks the
            // others; a Receive of 0 means the peer closed.
            while (!drop && c.Head.find("\r\n\r\n") == std::string::npos && c.Socket.WaitReadable(0)) {
                const size_t got = c.Socket.Receive(buffer, sizeof buffer);
                c.Head.append(buffer, got);
                drop = got == 0 || c.Head.size() > kRequestHeadMax;
            }
        } catch (const EPlatformError&) {
            drop = true;
        }
        // A head still unfinished and within its limits stays; i only advances here, since erase
        // shifts the next connection into slot i.
        if (!drop && c.Head.find("\r\n\r\n") == std::string::npos) {
            ++i;
            continue;
        }
        std::unique_ptr<TConnection> done = std::move(connections_[i]);
        connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        if (drop) continue;  // too slow, too long or gone
        const std::string target = TargetOf(done->Head);
        // The part before "?" must equal path exactly: "/callback?code=1" matches "/callback",
        // "/callback/x" does not.
        if (!target.empty() && target.substr(0, target.find('?')) == path) {
            taken_ = std::move(done);
            return target;
        }
        // A failed 404 is ignored; the connection closes when done goes out of scope.
        try {
            SendAll(done->Socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } catch (const EPlatformError&) {
        }
    }
    return std::nullopt;
}

std::optional<std::string> TLoopbackListener::WaitForRequest(const std::string& path, int timeoutMs, TWait& wait,
                                                             const std::function<bool()>& stop) {
    std::optional<std::string> target;
    bool stopped = false;
    wait.WaitInSlices(timeoutMs, [&](int sliceMs) {
        // The assignment yields true, ending the wait; stopped tells this apart from a time limit.
        if (stop && stop()) return stopped = true;
        // With connections open, look at them often; else sleep on the listener.
        listener_.WaitReadable(connections_.empty() ? sliceMs : std::min(sliceMs, kConnectionPollMs));
        AcceptWaiting();
        target = ReadConnections(path);
        return target.has_value();
    });
    if (stopped) return std::nullopt;
    return target;
}

void TLoopbackListener::Answer(const std::string& html) {
    // taken_ is reset afterwards, so a second Answer sends nothing.
    if (!taken_) return;
    try {
        SendAll(taken_->Socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             std::to_string(html.size()) +
                             "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + html);
    } catch (const EPlatformError&) {
        // The browser went away; the program has what it needed.
    }
    taken_.reset();
}

void TLoopbackListener::Close() {
    taken_.reset();
    connections_.clear();
    listener_.Close();
}

}  // namespace tavzip
