// The browser's way back to the program: a listener on 127.0.0.1, on a port
// the system picks, that takes one HTTP GET of a given path and answers it
// with a small page. Requests for other paths (the browser's icon, say) get
// 404 and the wait goes on. Only the loopback address is listened on, so no
// other machine can reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/socket.h"

namespace tavzip {

class TLoopbackListener {
public:
    // Starts listening; raises ESocketError when no port can be had.
    void Open();
    uint16_t Port() const { return listener_.LocalPort(); }
    // Waits up to timeoutMs for "GET path?..." and returns its target (path
    // and query as sent). keepWaiting is asked about ten times a second and
    // ends the wait by answering false; nullopt then and on the time limit.
    std::optional<std::string> WaitForRequest(const std::string& path, int timeoutMs,
                                              const std::function<bool()>& keepWaiting);
    // Answers the request taken by WaitForRequest with an HTML page and
    // closes its connection.
    void Answer(const std::string& html);
    void Close();

private:
    TTcpSocket listener_;
    TTcpSocket peer_;
};

}  // namespace tavzip
