// Sends the mail command's message (sender, one recipient, subject, one body
// line, one attachment) to an SMTP server and reports how fast the body
// section went out.
//
//   mail_bench --host H --port P --from ADDR --to ADDR --subject TEXT
//              --body TEXT --attach FILE [--user NAME --password-stdin]
//              [--smtplib] [--tls] [--count-wire]
//
// Connects with the 1000 ms limit, logs in with AUTH LOGIN when --user is
// given (the password is read from standard input and never printed), and
// prints the outcome as the main window words it. Exits 0 only when the mail
// was sent. --smtplib afterwards sends the same message to the same server
// with Python's smtplib (tests/peers/smtp_smtplib_send.py) for comparison.
// --tls asks for TLS: our client starts it when the server offers STARTTLS
// (the run fails when it did not), smtplib is told to call starttls(). The
// certificate is checked in both; SSL_CERT_FILE names the CA of a test server.
// --count-wire puts a relay in this process between our client and the
// server (listening on the server's own address, so the name checked in the
// certificate stays the same) and prints the bytes that crossed it each way
// and the receives it took to read the client's side, TLS records included.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mail/smtp_client.h"
#include "platform/file_system.h"

using namespace tavzip;

namespace {

using Clock = std::chrono::steady_clock;

int Usage() {
    std::cerr << "usage: mail_bench --host H --port P --from ADDR --to ADDR --subject TEXT --body TEXT "
                 "--attach FILE [--user NAME --password-stdin] [--smtplib] [--tls]\n";
    return 2;
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string PeersFolder() {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/../tests/peers";
}

// Relays one connection between a client and host:port, counting bytes.
class TCountingRelay {
public:
    TCountingRelay(const std::string& host, int port) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
            throw std::runtime_error("relay: cannot resolve " + host);
        std::memcpy(&server_, found->ai_addr, found->ai_addrlen);
        serverLength_ = found->ai_addrlen;
        family_ = found->ai_family;
        freeaddrinfo(found);
        listener_ = socket(family_, SOCK_STREAM, 0);
        sockaddr_storage local = server_;
        if (family_ == AF_INET) reinterpret_cast<sockaddr_in&>(local).sin_port = 0;
        else reinterpret_cast<sockaddr_in6&>(local).sin6_port = 0;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&local), serverLength_) != 0 ||
            listen(listener_, 1) != 0)
            throw std::runtime_error("relay: cannot listen");
        socklen_t length = sizeof local;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(family_ == AF_INET ? reinterpret_cast<sockaddr_in&>(local).sin_port
                                         : reinterpret_cast<sockaddr_in6&>(local).sin6_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~TCountingRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    // Call after the client closed its side.
    void Finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int64_t ToServer = 0, ToClient = 0, ClientReceives = 0;

private:
    void Run() {
        pollfd wait{listener_, POLLIN, 0};
        while (!stop_ && poll(&wait, 1, 50) == 0) {
        }
        if (stop_) return;
        const int client = accept(listener_, nullptr, nullptr);
        const int server = socket(family_, SOCK_STREAM, 0);
        if (client < 0 || server < 0 || connect(server, reinterpret_cast<sockaddr*>(&server_), serverLength_) != 0) {
            if (client >= 0) close(client);
            if (server >= 0) close(server);
            return;
        }
        std::vector<char> buffer(1 << 16);
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        bool open = true;
        while (open) {
            if (poll(ends, 2, 50) <= 0) {
                if (stop_) break;
                continue;
            }
            for (int i = 0; i < 2 && open; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = recv(ends[i].fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    open = false;
                    break;
                }
                (i == 0 ? ToServer : ToClient) += n;
                if (i == 0) ++ClientReceives;
                for (ssize_t at = 0; at < n;) {
                    const ssize_t m = send(ends[1 - i].fd, buffer.data() + at, static_cast<size_t>(n - at), MSG_NOSIGNAL);
                    if (m <= 0) {
                        open = false;
                        break;
                    }
                    at += m;
                }
            }
        }
        close(client);
        close(server);
    }

    sockaddr_storage server_{};
    socklen_t serverLength_ = 0;
    int family_ = AF_INET;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string host, from, to, subject, body, attach, user;
    int port = 25;
    bool passwordStdin = false, smtplib = false, tls = false, countWire = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string value;
        if (a == "--host" && next(host)) continue;
        if (a == "--port" && next(value)) { port = std::atoi(value.c_str()); continue; }
        if (a == "--from" && next(from)) continue;
        if (a == "--to" && next(to)) continue;
        if (a == "--subject" && next(subject)) continue;
        if (a == "--body" && next(body)) continue;
        if (a == "--attach" && next(attach)) continue;
        if (a == "--user" && next(user)) continue;
        if (a == "--password-stdin") { passwordStdin = true; continue; }
        if (a == "--smtplib") { smtplib = true; continue; }
        if (a == "--tls") { tls = true; continue; }
        if (a == "--count-wire") { countWire = true; continue; }
        return Usage();
    }
    if (host.empty() || attach.empty()) return Usage();
    std::string password;
    if (passwordStdin) {
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
    }
    // The program works on drive paths; a host path is mapped through the drive table.
    const std::string drivePath = DrivePathOf(attach).empty() ? attach : DrivePathOf(attach);

    std::unique_ptr<TCountingRelay> relay;
    if (countWire) relay = std::make_unique<TCountingRelay>(host, port);
    TIdSMTP smtp;
    smtp.Host = host;
    smtp.Port = relay ? relay->Port() : port;
    smtp.SetAuthenticationType(user.empty() ? atNone : atLogin);
    smtp.Username = user;
    smtp.Password = password;
    TIdMessage message;
    message.From.Address = from;
    message.Recipients.SetAddressText(to);
    message.Subject = subject;
    message.Body = {body};
    TIdAttachment::Create(message.MessageParts, drivePath);

    Clock::time_point bodyStart{}, bodyEnd{};
    int32_t bodyBytes = 0;
    smtp.OnWorkBegin = [&](TIdComponent&, TWorkMode, int32_t) { bodyStart = Clock::now(); };
    smtp.OnWork = [&](TIdComponent&, TWorkMode, int32_t count) { bodyBytes = count; };
    smtp.OnWorkEnd = [&](TIdComponent&, TWorkMode) { bodyEnd = Clock::now(); };

    const auto start = Clock::now();
    bool sent = false;
    std::string error;
    try {
        smtp.Connect(1000);
        if (tls && !smtp.TLSActive()) throw std::runtime_error("the server offered no STARTTLS");
        smtp.Send(message);
        sent = true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    try {
        if (smtp.IsConnected()) smtp.Disconnect();
    } catch (const std::exception&) {
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    if (relay) relay->Finish();

    if (sent)
        std::cout << "Email has been sent!\n";
    else if (error.compare(0, 5, "5.7.0") == 0)
        std::cout << "Invalid username or password.\r\rSending mail aborted.\n";
    else
        std::cout << "Unable to send email. ERROR: " << error << "\n";
    if (bodyEnd > bodyStart) {
        const double seconds = std::chrono::duration<double>(bodyEnd - bodyStart).count();
        std::printf("%s: body section %d bytes in %.3f s = %.1f MB/s (whole transaction %.3f s)\n", tls ? "tavzip over TLS" : "tavzip", bodyBytes,
                    seconds, bodyBytes / seconds / 1e6, total);
    }
    if (relay)
        std::printf("%s: wire %lld bytes to the server in %lld receives, %lld bytes back\n",
                    tls ? "tavzip over TLS" : "tavzip", static_cast<long long>(relay->ToServer),
                    static_cast<long long>(relay->ClientReceives), static_cast<long long>(relay->ToClient));
    std::cout.flush();
    std::fflush(stdout);
    if (smtplib) {
        std::string command = "/usr/bin/python3 " + ShellQuote(PeersFolder() + "/smtp_smtplib_send.py") +
                              " --host " + ShellQuote(host) + " --port " + std::to_string(port) + " --from " +
                              ShellQuote(from) + " --to " + ShellQuote(to) + " --subject " + ShellQuote(subject) +
                              " --body " + ShellQuote(body) + " --attach " + ShellQuote(attach);
        if (!user.empty()) command += " --user " + ShellQuote(user) + " --password-stdin";
        if (tls) command += " --tls";
        FILE* child = ::popen(command.c_str(), "w");
        if (child != nullptr) {
            std::fputs((password + "\n").c_str(), child);
            ::pclose(child);
        }
    }
    return sent ? 0 : 1;
}
