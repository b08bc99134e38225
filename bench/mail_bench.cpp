// Sends the mail command's message (sender, one recipient, subject, one body
// line, one attachment) to an SMTP server and reports how fast the body
// section went out.
//
//   mail_bench --host H --port P --from ADDR --to ADDR --subject TEXT
//              --body TEXT --attach FILE [--user NAME --password-stdin]
//              [--smtplib] [--tls] [--count-wire]
//   mail_bench --sink [--sink-cert PEM --sink-key KEY] [--repeat N]
//              --from ADDR --to ADDR --subject TEXT --body TEXT --attach FILE
//              [--user NAME --password-stdin] [--count-wire]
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
//
// --sink measures the client rather than a server: a minimal SMTP server in
// this process, on a thread of its own, listens on 127.0.0.1 (a port the
// system picks; --host, 127.0.0.1 by default, must reach it) and takes the
// message as fast as the loopback carries it: it reads DATA in large chunks up
// to CRLF.CRLF and counts the bytes instead of keeping them. With --sink-cert
// and --sink-key (a PEM certificate for the host and its key) a second such
// server offers STARTTLS; without them only the clear run is made. Each of
// --repeat N rounds (default 5) sends the message once in clear and once over
// TLS, back to back, and the best body throughput of each is printed with
// their ratio, by the wall clock and per CPU second of the sending thread (the
// figure a busy machine disturbs less; the client writes and encrypts on that
// thread, its sends' system time included; each send also shows how often that
// thread waited for the socket and how often the system gave its processor to
// another program), and the median of each round's own TLS/clear ratio (the
// two sends of a round meet much the same load), together with what the server
// counted: the DATA bytes, the bytes that crossed its socket each way (TLS
// records included), the TLS records it received, and its own CPU time for
// reading DATA (well below the client's: the client is what is measured). Our
// client takes its ordinary road in both runs, the certificate checked
// (SSL_CERT_FILE names the sink's CA). The sink offers AUTH LOGIN when --user
// is given and accepts only that name and password. --count-wire also works
// here: each send then goes through the relay (which costs the copy through
// one more thread in the timed figures).
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mail/smtp_client.h"
#include "platform/file_system.h"

using namespace tavzip;

namespace {

using Clock = std::chrono::steady_clock;

int Usage() {
    std::cerr << "usage: mail_bench --host H --port P --from ADDR --to ADDR --subject TEXT --body TEXT "
                 "--attach FILE [--user NAME --password-stdin] [--smtplib] [--tls] [--count-wire]\n"
                 "       mail_bench --sink [--sink-cert PEM --sink-key KEY] [--repeat N] [--host 127.0.0.1] "
                 "--from ADDR --to ADDR --subject TEXT --body TEXT --attach FILE [--user NAME --password-stdin] "
                 "[--count-wire]\n";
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

// Binds listener to address with a port the system picks, listens, and
// returns that port; throws with what's message when it cannot.
int ListenOnFreePort(int listener, sockaddr_storage address, socklen_t length, int backlog, const std::string& what) {
    auto port = [&address]() -> in_port_t& {
        return address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                            : reinterpret_cast<sockaddr_in6&>(address).sin6_port;
    };
    port() = 0;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, backlog) != 0)
        throw std::runtime_error(what);
    socklen_t got = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &got);
    return ntohs(port());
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
        port_ = ListenOnFreePort(listener_, server_, serverLength_, 1, "relay: cannot listen");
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

// The calling thread's CPU time, its system time included. Our client
// writes the message, and encrypts it, on the thread that calls Send.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// What the sink saw of one connection.
struct TSinkSession {
    bool tls = false;        // STARTTLS was done
    bool delivered = false;  // a message ended with CRLF.CRLF and was taken
    int64_t dataBytes = 0;   // the message as sent after 354, up to its final CRLF (the "." line not counted)
    int64_t wireIn = 0, wireOut = 0;  // bytes that crossed the socket, TLS records included
    int64_t records = 0;              // TLS records received
    std::string cipher;               // "TLSv1.3 TLS_AES_256_GCM_SHA384"
    double dataCpu = 0;               // the sink thread's CPU time while it read DATA
    std::string error;
};

// Counts what the TLS library reads from and writes to the socket.
long CountSocketBytes(BIO* bio, int operation, const char*, size_t, int, long, int result, size_t* processed) {
    auto* session = reinterpret_cast<TSinkSession*>(BIO_get_callback_arg(bio));
    if (session != nullptr && result > 0 && processed != nullptr) {
        if (operation == (BIO_CB_READ | BIO_CB_RETURN)) session->wireIn += static_cast<int64_t>(*processed);
        if (operation == (BIO_CB_WRITE | BIO_CB_RETURN)) session->wireOut += static_cast<int64_t>(*processed);
    }
    return result;
}

// Counts the record headers the TLS library reads.
void CountRecords(int writing, int, int contentType, const void*, size_t, SSL*, void* argument) {
    if (!writing && contentType == SSL3_RT_HEADER) ++static_cast<TSinkSession*>(argument)->records;
}

std::string OpenSslReason() {
    const unsigned long code = ERR_peek_last_error();
    const char* text = code != 0 ? ERR_reason_error_string(code) : nullptr;
    ERR_clear_error();
    return text != nullptr ? text : "no reason given";
}

std::string Base64(const std::string& text) {
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// A minimal SMTP server on 127.0.0.1 that takes one connection at a time and
// throws the message away: greeting, EHLO/HELO, STARTTLS (when it has a
// certificate), AUTH LOGIN (when it has a user), MAIL, RCPT, RSET, NOOP,
// DATA read in large chunks up to CRLF.CRLF, QUIT.
class TSmtpSink {
public:
    TSmtpSink(const std::string& certFile, const std::string& keyFile, const std::string& user,
              const std::string& password)
        : user_(user), password_(password) {
        if (!certFile.empty()) {
            context_.reset(SSL_CTX_new(TLS_server_method()));
            if (!context_ || SSL_CTX_use_certificate_chain_file(context_.get(), certFile.c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(context_.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_check_private_key(context_.get()) != 1)
                throw std::runtime_error("sink: the certificate " + certFile + " or its key " + keyFile +
                                         " cannot be used (" + OpenSslReason() + ")");
            SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
            // Read what the socket has, not a record header at a time.
            SSL_CTX_set_read_ahead(context_.get(), 1);
            SSL_CTX_set_default_read_buffer_len(context_.get(), kChunk);
        }
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_storage local{};
        auto& loopback = reinterpret_cast<sockaddr_in&>(local);
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        port_ = ListenOnFreePort(listener_, local, sizeof(sockaddr_in), 4, "sink: cannot listen on 127.0.0.1");
        thread_ = std::thread([this] { Run(); });
    }
    ~TSmtpSink() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    // Waits (at most 5 s: the client has already closed its side) until
    // `count` connections have ended; the last one's session.
    TSinkSession WaitForSession(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ended_.wait_for(lock, std::chrono::seconds(5), [&] { return sessions_.size() >= count; })) {
            TSinkSession none;
            none.error = "the sink saw no end of the connection";
            return none;
        }
        return sessions_[count - 1];
    }

private:
    static constexpr size_t kChunk = 1 << 20;

    // One connection: the socket, TLS over it once started, and what is read but not used yet.
    struct TLink {
        int fd = -1;
        SSL* ssl = nullptr;
        TSinkSession session;
        std::string pending;

        // Up to count bytes; 0 when the peer ended the stream or failed.
        size_t Read(char* into, size_t count) {
            if (ssl != nullptr) {
                size_t n = 0;
                return SSL_read_ex(ssl, into, count, &n) == 1 ? n : 0;
            }
            const ssize_t n = recv(fd, into, count, 0);
            if (n <= 0) return 0;
            session.wireIn += n;
            return static_cast<size_t>(n);
        }
        bool Write(const std::string& text) {
            if (ssl != nullptr) {
                size_t n = 0;
                return SSL_write_ex(ssl, text.data(), text.size(), &n) == 1;
            }
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
                if (n <= 0) return false;
                at += static_cast<size_t>(n);
                session.wireOut += n;
            }
            return true;
        }
        // One command line without its line end; false when the peer went away.
        bool ReadLine(std::string& line) {
            for (;;) {
                const size_t end = pending.find('\n');
                if (end != std::string::npos) {
                    line.assign(pending, 0, end);
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    pending.erase(0, end + 1);
                    return true;
                }
                char chunk[65536];
                const size_t n = Read(chunk, sizeof chunk);
                if (n == 0) return false;
                pending.append(chunk, n);
            }
        }
        // Counts the message up to CRLF.CRLF; the bytes after it stay pending.
        bool ReadMessage() {
            static constexpr char kEnd[] = "\r\n.\r\n";
            std::vector<char> window(kChunk + 4);
            // The window holds the last (up to) four bytes seen and then the
            // new ones, so an end mark split across two reads is found. The
            // DATA line's own CRLF comes first: a message may be empty.
            size_t carry = 2;
            std::memcpy(window.data(), "\r\n", 2);
            int64_t counted = 0;
            for (bool first = true;; first = false) {
                size_t fresh = 0;
                if (first && !pending.empty()) {
                    fresh = std::min(pending.size(), kChunk);
                    std::memcpy(window.data() + carry, pending.data(), fresh);
                    pending.erase(0, fresh);
                } else {
                    fresh = Read(window.data() + carry, kChunk);
                    if (fresh == 0) return false;
                }
                const size_t size = carry + fresh;
                const void* mark = memmem(window.data(), size, kEnd, 5);
                if (mark != nullptr) {
                    const size_t at = static_cast<size_t>(static_cast<const char*>(mark) - window.data());
                    counted += static_cast<int64_t>(at + 2) - static_cast<int64_t>(carry);
                    pending.insert(0, window.data() + at + 5, size - at - 5);
                    session.dataBytes = counted;
                    return true;
                }
                counted += static_cast<int64_t>(fresh);
                const size_t keep = std::min<size_t>(4, size);
                std::memmove(window.data(), window.data() + size - keep, keep);
                carry = keep;
            }
        }
    };

    void Run() {
        pollfd wait{listener_, POLLIN, 0};
        while (!stop_) {
            if (poll(&wait, 1, 50) <= 0) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // A client that stops answering ends its connection, not the program.
            timeval limit{20, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            TLink link;
            link.fd = fd;
            try {
                Serve(link);
            } catch (const std::exception& e) {
                link.session.error = e.what();
            }
            if (link.ssl != nullptr) SSL_free(link.ssl);  // frees the socket's BIO, not the socket
            close(fd);
            std::lock_guard<std::mutex> lock(mutex_);
            sessions_.push_back(link.session);
            ended_.notify_all();
        }
    }

    void Serve(TLink& link) {
        if (!link.Write("220 sink.bench ESMTP ready\r\n")) return;
        std::string line;
        while (link.ReadLine(line)) {
            std::string verb = line.substr(0, line.find(' '));
            std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return std::toupper(c); });
            std::string reply;
            if (verb == "EHLO") {
                reply = "250-sink.bench\r\n250-8BITMIME\r\n";
                if (context_ && link.ssl == nullptr) reply += "250-STARTTLS\r\n";
                if (!user_.empty()) reply += "250-AUTH LOGIN\r\n";
                reply += "250 SMTPUTF8\r\n";
            } else if (verb == "HELO" || verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
                reply = "250 OK\r\n";
            } else if (verb == "STARTTLS" && context_ && link.ssl == nullptr) {
                if (!link.Write("220 Ready to start TLS\r\n")) return;
                if (!link.pending.empty()) throw std::runtime_error("bytes after STARTTLS before the handshake");
                StartTls(link);
                continue;
            } else if (line == "AUTH LOGIN" && !user_.empty()) {
                std::string name, secret;
                if (!link.Write("334 VXNlcm5hbWU6\r\n") || !link.ReadLine(name) || !link.Write("334 UGFzc3dvcmQ6\r\n") ||
                    !link.ReadLine(secret))
                    return;
                reply = name == Base64(user_) && secret == Base64(password_) ? "235 2.7.0 Authentication successful\r\n"
                                                                             : "535 5.7.8 Authentication failed\r\n";
            } else if (verb == "DATA") {
                if (!link.Write("354 End data with <CR><LF>.<CR><LF>\r\n")) return;
                const double cpuStart = ThreadCpuSeconds();
                const bool ended = link.ReadMessage();
                link.session.dataCpu = ThreadCpuSeconds() - cpuStart;
                if (!ended) return;
                link.session.delivered = true;
                reply = "250 OK discarded\r\n";
            } else if (verb == "QUIT") {
                link.Write("221 Bye\r\n");
                return;
            } else {
                reply = "500 Command unrecognized\r\n";
            }
            if (!link.Write(reply)) return;
        }
    }

    void StartTls(TLink& link) {
        link.ssl = SSL_new(context_.get());
        BIO* socketBio = BIO_new_socket(link.fd, BIO_NOCLOSE);
        if (link.ssl == nullptr || socketBio == nullptr) throw std::runtime_error("sink: TLS cannot start");
        BIO_set_callback_ex(socketBio, CountSocketBytes);
        BIO_set_callback_arg(socketBio, reinterpret_cast<char*>(&link.session));
        SSL_set_bio(link.ssl, socketBio, socketBio);
        SSL_set_msg_callback(link.ssl, CountRecords);
        SSL_set_msg_callback_arg(link.ssl, &link.session);
        if (SSL_accept(link.ssl) != 1) throw std::runtime_error("sink: TLS handshake failed (" + OpenSslReason() + ")");
        link.session.tls = true;
        link.session.cipher = std::string(SSL_get_version(link.ssl)) + " " + SSL_get_cipher_name(link.ssl);
    }

    std::string user_, password_;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_{nullptr, SSL_CTX_free};
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<TSinkSession> sessions_;
};

struct TOptions {
    std::string host, from, to, subject, body, attach, user, password;
    int port = 25;
    bool countWire = false;
};

struct TSendResult {
    bool sent = false;
    bool tlsActive = false;
    std::string error;
    int32_t bodyBytes = 0;
    double bodySeconds = 0;  // 0 when the body section did not end
    double bodyCpu = 0;      // CPU time of the sending thread over the body section (the system's share included)
    long bodyWaits = 0;      // times it gave up the processor over the body section (a full socket buffer)
    long bodyPreempted = 0;  // times the system took the processor away (the rest of the machine)
    double total = 0;        // the whole transaction, connect to disconnect
    std::unique_ptr<TCountingRelay> relay;
    double MBps() const { return bodySeconds > 0 ? bodyBytes / bodySeconds / 1e6 : 0; }
    double CpuMBps() const { return bodyCpu > 0 ? bodyBytes / bodyCpu / 1e6 : 0; }
};

// One send of the message by our client to host:port (through a counting
// relay when asked), as the mail command makes it.
TSendResult SendOnce(const TOptions& o, const std::string& host, int port, bool wantTls) {
    TSendResult r;
    // The program works on drive paths; a host path is mapped through the drive table.
    const std::string drivePath = DrivePathOf(o.attach).empty() ? o.attach : DrivePathOf(o.attach);
    if (o.countWire) r.relay = std::make_unique<TCountingRelay>(host, port);
    TIdSMTP smtp;
    smtp.Host = host;
    smtp.Port = r.relay ? r.relay->Port() : port;
    smtp.SetAuthenticationType(o.user.empty() ? atNone : atLogin);
    smtp.Username = o.user;
    smtp.Password = o.password;
    TIdMessage message;
    message.From.Address = o.from;
    message.Recipients.SetAddressText(o.to);
    message.Subject = o.subject;
    message.Body = {o.body};
    TIdAttachment::Create(message.MessageParts, drivePath);

    Clock::time_point bodyStart{}, bodyEnd{};
    double cpuStart = 0, cpuEnd = 0;
    rusage usageStart{}, usageEnd{};
    smtp.OnWorkBegin = [&](TIdComponent&, TWorkMode, int32_t) {
        bodyStart = Clock::now();
        cpuStart = ThreadCpuSeconds();
        getrusage(RUSAGE_THREAD, &usageStart);
    };
    smtp.OnWork = [&](TIdComponent&, TWorkMode, int32_t count) { r.bodyBytes = count; };
    smtp.OnWorkEnd = [&](TIdComponent&, TWorkMode) {
        bodyEnd = Clock::now();
        cpuEnd = ThreadCpuSeconds();
        getrusage(RUSAGE_THREAD, &usageEnd);
    };

    const auto start = Clock::now();
    try {
        smtp.Connect(1000);
        r.tlsActive = smtp.TLSActive();
        if (wantTls && !r.tlsActive) throw std::runtime_error("the server offered no STARTTLS");
        smtp.Send(message);
        r.sent = true;
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    try {
        if (smtp.IsConnected()) smtp.Disconnect();
    } catch (const std::exception&) {
    }
    r.total = std::chrono::duration<double>(Clock::now() - start).count();
    if (r.relay) r.relay->Finish();
    if (bodyEnd > bodyStart) {
        r.bodySeconds = std::chrono::duration<double>(bodyEnd - bodyStart).count();
        r.bodyCpu = cpuEnd - cpuStart;
        r.bodyWaits = usageEnd.ru_nvcsw - usageStart.ru_nvcsw;
        r.bodyPreempted = usageEnd.ru_nivcsw - usageStart.ru_nivcsw;
    }
    return r;
}

void PrintOutcome(const TSendResult& r) {
    if (r.sent)
        std::cout << "Email has been sent!\n";
    else if (r.error.compare(0, 5, "5.7.0") == 0)
        std::cout << "Invalid username or password.\r\rSending mail aborted.\n";
    else
        std::cout << "Unable to send email. ERROR: " << r.error << "\n";
    std::cout.flush();
}

void PrintRelay(const char* label, const TSendResult& r) {
    if (r.relay)
        std::printf("%s: wire %lld bytes to the server in %lld receives, %lld bytes back\n", label,
                    static_cast<long long>(r.relay->ToServer), static_cast<long long>(r.relay->ClientReceives),
                    static_cast<long long>(r.relay->ToClient));
}

// --sink: clear and TLS sends of the same message to in-process servers,
// best of `repeat` rounds each, and their ratio.
int RunSink(TOptions o, const std::string& certFile, const std::string& keyFile, int repeat) {
    signal(SIGPIPE, SIG_IGN);  // the sink's TLS writes to a client that already left
    if (o.host.empty()) o.host = "127.0.0.1";
    TSmtpSink clearSink("", "", o.user, o.password);
    std::unique_ptr<TSmtpSink> tlsSink;
    if (!certFile.empty()) tlsSink = std::make_unique<TSmtpSink>(certFile, keyFile, o.user, o.password);
    if (!tlsSink) std::printf("no --sink-cert/--sink-key: the clear run only\n");

    struct TBest {
        double mbps = 0, cpuMbps = 0;
        TSinkSession session;
    };
    TBest best[2];
    // The TLS/clear ratio of each round's pair of sends, made back to back
    // and so under much the same load from the rest of the machine.
    std::vector<double> pairRatios, pairCpuRatios;
    bool allSent = true;
    size_t done[2] = {0, 0};
    for (int round = 1; round <= repeat; ++round) {
        double roundMbps[2] = {0, 0}, roundCpuMbps[2] = {0, 0};
        for (int kind = 0; kind < 2; ++kind) {
            TSmtpSink* sink = kind == 0 ? &clearSink : tlsSink.get();
            if (sink == nullptr) continue;
            const char* label = kind == 0 ? "clear" : "TLS";
            TSendResult r = SendOnce(o, o.host, sink->Port(), kind == 1);
            const TSinkSession s = sink->WaitForSession(++done[kind]);
            if (!r.sent) PrintOutcome(r);
            allSent = allSent && r.sent && s.delivered && r.tlsActive == (kind == 1);
            std::printf("%-5s %d/%d: body section %d bytes in %.4f s = %.1f MB/s, %.4f s CPU = %.1f MB/s, %ld waits, "
                        "%ld preempted (whole transaction %.3f s); sink: DATA %lld bytes, wire %lld bytes in, %lld out",
                        label, round, repeat, r.bodyBytes, r.bodySeconds, r.MBps(), r.bodyCpu, r.CpuMBps(), r.bodyWaits,
                        r.bodyPreempted, r.total,
                        static_cast<long long>(s.dataBytes), static_cast<long long>(s.wireIn),
                        static_cast<long long>(s.wireOut));
            if (s.tls) std::printf(", %lld TLS records in (%s)", static_cast<long long>(s.records), s.cipher.c_str());
            std::printf(", %.4f s CPU for DATA", s.dataCpu);
            if (!s.error.empty()) std::printf(" (%s)", s.error.c_str());
            std::printf("\n");
            PrintRelay(label, r);
            if (!r.sent) continue;
            roundMbps[kind] = r.MBps();
            roundCpuMbps[kind] = r.CpuMBps();
            if (r.MBps() > best[kind].mbps) {
                best[kind].mbps = r.MBps();
                best[kind].session = s;
            }
            best[kind].cpuMbps = std::max(best[kind].cpuMbps, r.CpuMBps());
        }
        if (roundMbps[0] > 0 && roundMbps[1] > 0) pairRatios.push_back(roundMbps[1] / roundMbps[0]);
        if (roundCpuMbps[0] > 0 && roundCpuMbps[1] > 0) pairCpuRatios.push_back(roundCpuMbps[1] / roundCpuMbps[0]);
    }
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("best of %d: clear %.1f MB/s", repeat, best[0].mbps);
    if (tlsSink) std::printf(", TLS %.1f MB/s, TLS/clear %.2fx", best[1].mbps, ratio(best[1].mbps, best[0].mbps));
    std::printf("\nper CPU second of the sending thread: clear %.1f MB/s", best[0].cpuMbps);
    if (tlsSink)
        std::printf(", TLS %.1f MB/s, TLS/clear %.2fx", best[1].cpuMbps, ratio(best[1].cpuMbps, best[0].cpuMbps));
    std::printf("\n");
    const auto printPairs = [](const char* what, std::vector<double> ratios) {
        if (ratios.empty()) return;
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        std::printf("TLS/clear of each round's pair, %s: median %.2fx (%.2fx to %.2fx over %zu rounds)\n", what, median,
                    ratios.front(), ratios.back(), n);
    };
    printPairs("wall", pairRatios);
    printPairs("CPU", pairCpuRatios);
    if (tlsSink && best[0].session.wireIn > 0 && best[1].session.wireIn > 0)
        std::printf("wire to the server: clear %lld bytes, TLS %lld bytes (%+.2f %%; DATA %lld and %lld bytes)\n",
                    static_cast<long long>(best[0].session.wireIn), static_cast<long long>(best[1].session.wireIn),
                    100.0 * (static_cast<double>(best[1].session.wireIn) / best[0].session.wireIn - 1),
                    static_cast<long long>(best[0].session.dataBytes), static_cast<long long>(best[1].session.dataBytes));
    std::fflush(stdout);
    return allSent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions o;
    std::string certFile, keyFile;
    int repeat = 5;
    bool passwordStdin = false, smtplib = false, tls = false, sink = false, portGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string value;
        if (a == "--host" && next(o.host)) continue;
        if (a == "--port" && next(value)) { o.port = std::atoi(value.c_str()); portGiven = true; continue; }
        if (a == "--from" && next(o.from)) continue;
        if (a == "--to" && next(o.to)) continue;
        if (a == "--subject" && next(o.subject)) continue;
        if (a == "--body" && next(o.body)) continue;
        if (a == "--attach" && next(o.attach)) continue;
        if (a == "--user" && next(o.user)) continue;
        if (a == "--password-stdin") { passwordStdin = true; continue; }
        if (a == "--smtplib") { smtplib = true; continue; }
        if (a == "--tls") { tls = true; continue; }
        if (a == "--count-wire") { o.countWire = true; continue; }
        if (a == "--sink") { sink = true; continue; }
        if (a == "--sink-cert" && next(certFile)) continue;
        if (a == "--sink-key" && next(keyFile)) continue;
        if (a == "--repeat" && next(value)) { repeat = std::max(1, std::atoi(value.c_str())); continue; }
        return Usage();
    }
    if (o.attach.empty()) return Usage();
    if (sink ? (portGiven || smtplib || tls || certFile.empty() != keyFile.empty())
             : (o.host.empty() || !certFile.empty() || !keyFile.empty()))
        return Usage();
    if (passwordStdin) {
        std::getline(std::cin, o.password);
        if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
    }
    if (sink) {
        try {
            return RunSink(o, certFile, keyFile, repeat);
        } catch (const std::exception& e) {
            std::cerr << "mail_bench: " << e.what() << "\n";
            return 1;
        }
    }

    const TSendResult r = SendOnce(o, o.host, o.port, tls);
    PrintOutcome(r);
    const char* label = tls ? "tavzip over TLS" : "tavzip";
    if (r.bodySeconds > 0)
        std::printf("%s: body section %d bytes in %.3f s = %.1f MB/s (whole transaction %.3f s)\n", label, r.bodyBytes,
                    r.bodySeconds, r.MBps(), r.total);
    PrintRelay(label, r);
    std::cout.flush();
    std::fflush(stdout);
    if (smtplib) {
        std::string command = "/usr/bin/python3 " + ShellQuote(PeersFolder() + "/smtp_smtplib_send.py") +
                              " --host " + ShellQuote(o.host) + " --port " + std::to_string(o.port) + " --from " +
                              ShellQuote(o.from) + " --to " + ShellQuote(o.to) + " --subject " + ShellQuote(o.subject) +
                              " --body " + ShellQuote(o.body) + " --attach " + ShellQuote(o.attach);
        if (!o.user.empty()) command += " --user " + ShellQuote(o.user) + " --password-stdin";
        if (tls) command += " --tls";
        FILE* child = ::popen(command.c_str(), "w");
        if (child != nullptr) {
            std::fputs((o.password + "\n").c_str(), child);
            ::pclose(child);
        }
    }
    return r.sent ? 0 : 1;
}
