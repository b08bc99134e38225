/*
 * Runs the socket's Connect on a thread of its own and keeps the failure's message. WaitFor or the
 * destructor joins the thread.
 */
#include "mail/connect_thread.h"

#include <exception>
#include <utility>

namespace tavzip {

TIdConnectThread::TIdConnectThread(TTcpSocket& socket, std::string ip, uint16_t port)
    : socket_(socket), ip_(std::move(ip)), port_(port) {}

TIdConnectThread::~TIdConnectThread() { WaitFor(); }

void TIdConnectThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TIdConnectThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TIdConnectThread::Execute() {
    try {
        socket_.Connect(ip_, port_);
    } catch (const ESocketError& e) {
        if (e.Code() != wsaebadf && e.Code() != wsaenotsock) errorMessage_ = e.what();
    } catch (const std::exception& e) {
        errorMessage_ = e.what();
    }
    // finished_ is stored after errorMessage_, so a caller that reads Finished() as true also sees
    // the message.
    finished_ = true;
}

}  // namespace tavzip
