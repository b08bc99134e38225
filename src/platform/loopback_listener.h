// The browser's way back to the program: a listener on 127.0.0.1, on a port
// the system picks, that takes HTTP GETs of a given path and answers them
// with a small page. Requests for other paths (the browser's icon, say) get
// 404 and the wait goes on. Only the loopback address is listened on, so no
// other machine can reach it.
//
// Any local process can connect too, so no connection can hold the wait:
// several are read side by side, each must send its request's head within
// kRequestHeadLimitMs and kRequestHeadMax bytes or is dropped, and the wait
// runs in slices of the command's TWait, so its limit and a Cancel are seen
// while a slow client dribbles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "platform/wait.h"

namespace tavzip {

class TLoopbackListener {
public:
    static constexpr int kRequestHeadLimitMs = 3000;
    static constexpr size_t kRequestHeadMax = 16 * 1024;
    // Connections read at once; a new one beyond that drops the oldest.
    static constexpr size_t kConnectionsMax = 8;

    TLoopbackListener();
    ~TLoopbackListener();
    // Starts listening; raises ESocketError when no port can be had.
    void Open();
    uint16_t Port() const { return listener_.LocalPort(); }
    // Waits up to timeoutMs for "GET path?..." and returns its target (path
    // and query as sent); nullopt on the time limit, or when stop (asked
    // between slices) answers true. A Cancel of wait raises EWaitCancelled.
    std::optional<std::string> WaitForRequest(const std::string& path, int timeoutMs, TWait& wait,
                                              const std::function<bool()>& stop = nullptr);
    // Answers the request taken by WaitForRequest with an HTML page and
    // closes its connection.
    void Answer(const std::string& html);
    void Close();

private:
    struct TConnection;
    void AcceptWaiting();
    // The target of a finished head for path; "" when it is not one (answered 404).
    std::optional<std::string> ReadConnections(const std::string& path);

    TTcpSocket listener_;
    std::vector<std::unique_ptr<TConnection>> connections_;
    std::unique_ptr<TConnection> taken_;  // the request WaitForRequest returned
};

}  // namespace tavzip
