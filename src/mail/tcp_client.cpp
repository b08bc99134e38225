/*
 * Connects a TIdTCPClient's socket to Host and Port. Connect checks the port, reuses or creates
 * the socket, binds it and resolves Host through ResolveHost and IsDottedQuad. It then either
 * connects blocking or hands the connect to TimedConnect, which runs it on a TIdConnectThread and
 * polls it in kConnectPollStep slices through Pause. Status goes out as resolving (names only),
 * connecting and connected, and any failure after the socket is set up closes it before the
 * exception goes on.
 */
#include "mail/tcp_client.h"

#include <memory>

#include "mail/connect_thread.h"
#include "mail/errors.h"
#include "mail/text_util.h"

namespace tavzip {

std::string InvalidPortMessage(const std::string& port) {
    return "Invalid port " + port + ": a port is a number from 1 to 65535.";
}

bool TIdTCPClient::IsDottedQuad(const std::string& text) {
    int parts = 0;
    size_t i = 0;
    while (true) {
        size_t digits = 0;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

// Lookup failures leave as EIdSocketError through RaiseIdSocketError, which never returns.
std::string TIdTCPClient::ResolveHost(const std::string& host) {
    if (SameText(host, "LOCALHOST")) return "127.0.0.1";
    if (IsDottedQuad(host)) return host;
    try {
        return ResolveHostIPv4(host);
    } catch (const ESocketError& e) {
        RaiseIdSocketError(e);
    }
}

void TIdTCPClient::Connect(int32_t timeoutMs) {
    // A port is 16 bits; a larger number must not wrap onto another service.
    if (Port < 1 || Port > 65535)
        throw EIdException(InvalidPortMessage(std::to_string(Port)));
    // A closed socket is reused; an open one means the client is already connected. The port check
    // above runs before the try, so a refused port leaves the socket as it was.
    if (!ioHandler_) {
        ioHandler_ = std::make_unique<TTcpSocket>();
    } else if (ioHandler_->IsOpen()) {
        throw EIdAlreadyConnected();
    }
    ioHandler_->SetWait(wait_);
    // A TLS layer from an earlier session wraps the old connection and must not carry over to the
    // new one.
    tls_.reset();
    try {
        inputBuffer_.Clear();
        closedGracefully_ = false;
        try {
            ioHandler_->Allocate();
            // Binding comes before name resolution, so a bad BoundIP or BoundPort fails without
            // any lookup.
            ioHandler_->Bind(BoundIP, static_cast<uint16_t>(BoundPort));
        } catch (const ESocketError& e) {
            RaiseIdSocketError(e);
        }
        if (!IsDottedQuad(Host)) ReportStatus(hsResolving, Host);
        const std::string ip = ResolveHost(Host);
        ReportStatus(hsConnecting, ip);
        // Only 0 and -1 connect blocking; every other value, other negatives included, takes the
        // timed path.
        if (timeoutMs != 0 && timeoutMs != -1) {
            TimedConnect(ip, timeoutMs);
        } else {
            try {
                ioHandler_->Connect(ip, static_cast<uint16_t>(Port));
            } catch (const ESocketError& e) {
                RaiseIdSocketError(e);
            }
        }
        ReportStatus(hsConnected, Host);
        if (OnConnected) OnConnected(*this);
    } catch (...) {
        CloseChannel();
        throw;
    }
}

void TIdTCPClient::TimedConnect(const std::string& ip, int32_t timeoutMs) {
    // The worker holds *ioHandler_ by reference, so every way out of this method either waits for
    // it or goes through giveUp.
    auto worker = std::make_unique<TIdConnectThread>(*ioHandler_, ip, static_cast<uint16_t>(Port));
    worker->Start();
    // Wake the worker first and close only once it has let go of the
    // socket: closed under it, the number could already name another file.
    const auto giveUp = [&] {
        worker->Terminate();
        ioHandler_->Abort();
        worker->WaitFor();
        ioHandler_->Close();
    };
    try {
        // The pauses tick the command's wait, which may end the connect.
        int32_t remaining = timeoutMs;
        // With timeoutMs 300, two 125 ms pauses leave 50, the loop ends and Pause(50) completes
        // the limit. A worker that finishes during a pause sets remaining to 0, which skips the
        // final pause.
        while (remaining > kConnectPollStep) {
            Pause(kConnectPollStep);
            remaining -= kConnectPollStep;
            if (worker->Finished()) {
                remaining = 0;
                break;
            }
        }
        if (remaining > 0) Pause(remaining);
    } catch (...) {
        giveUp();
        throw;
    }
    // Still pending after the whole limit: the socket is closed by giveUp before the timeout is
    // raised.
    if (!worker->Finished()) {
        giveUp();
        throw EIdConnectTimeout();
    }
    // The finished worker is joined before its error text is read; an empty message means the
    // connect succeeded.
    worker->WaitFor();
    if (!worker->ErrorMessage().empty()) throw EIdConnectException(worker->ErrorMessage());
}

}  // namespace tavzip
