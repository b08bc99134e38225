// TIdConnectThread: the worker that performs one blocking connect so that the
// caller can give up after a time limit.
//
// The worker touches only the socket it was given, its finished flag and its
// error message. The caller polls Finished() between sleeps; to give up it
// aborts the socket, which makes the worker's connect fail with 10038 (or
// 10009), errors the worker does not record, waits for it with WaitFor(),
// and only then closes the socket. The message is read only after the worker
// has finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/socket.h"

namespace tavzip {

class TIdConnectThread {
public:
    TIdConnectThread(TTcpSocket& socket, std::string ip, uint16_t port);
    ~TIdConnectThread();  // waits for the worker
    TIdConnectThread(const TIdConnectThread&) = delete;
    TIdConnectThread& operator=(const TIdConnectThread&) = delete;

    void Start();
    void Terminate() { terminated_ = true; }
    void WaitFor();
    bool Finished() const { return finished_.load(); }
    // Valid after the worker finished: the socket error's message, empty
    // when the connect succeeded or was cut short by closing the socket.
    const std::string& ErrorMessage() const { return errorMessage_; }

private:
    void Execute();

    TTcpSocket& socket_;
    std::string ip_;
    uint16_t port_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> terminated_{false};
    std::string errorMessage_;
};

}  // namespace tavzip
