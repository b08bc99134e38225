#include "support/mail_peers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_drive.h"

namespace tavzip::testing {

// --- scripted server --------------------------------------------------------

void TScriptPeer::Send(const std::string& bytes) {
    size_t sent = 0;
    try {
        while (sent < bytes.size()) sent += socket_.Send(bytes.data() + sent, bytes.size() - sent);
    } catch (const ESocketError&) {
        // the client has gone; the script goes on reading the end
    }
}

std::string TScriptPeer::ReadLine() {
    for (;;) {
        const size_t p = buffer_.find('\n');
        if (p != std::string::npos) {
            std::string line = buffer_.substr(0, p);
            buffer_.erase(0, p + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Transcript.push_back(line);
            return line;
        }
        if (eof_) return std::string();
        bool readable = false;
        try {
            readable = !stop_ && socket_.IsOpen() && socket_.WaitReadable(50);
        } catch (const ESocketError&) {
            readable = false;
        }
        if (stop_ || !socket_.IsOpen()) {
            eof_ = true;
            continue;
        }
        if (!readable) continue;
        char chunk[65536];
        size_t n = 0;
        try {
            n = socket_.Receive(chunk, sizeof chunk);
        } catch (const ESocketError&) {
            n = 0;
        }
        if (n == 0) {
            eof_ = true;
            if (!buffer_.empty()) {
                std::string rest = buffer_;
                buffer_.clear();
                Transcript.push_back(rest);
                return rest;
            }
            continue;
        }
        buffer_.append(chunk, n);
    }
}

std::vector<std::string> TScriptPeer::ReadData() {
    std::vector<std::string> lines;
    for (;;) {
        std::string line = ReadLine();
        if (eof_ && line.empty()) break;
        if (line == ".") break;
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TScriptPeer::ReadToEnd() {
    std::vector<std::string> lines;
    for (;;) {
        std::string line = ReadLine();
        if (eof_ && line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

void TScriptPeer::ReadSlowly(int count, int tickMs) {
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
        char byte = 0;
        size_t n = 0;
        try {
            if (stop_ || !socket_.IsOpen()) return;
            n = socket_.WaitReadable(0) ? socket_.Receive(&byte, 1) : 1;
        } catch (const ESocketError&) {
            return;
        }
        if (n == 0) return;
    }
}

TScriptServer::TScriptServer(TScript script) {
    listener_.Listen("127.0.0.1", 0, 4);
    port_ = listener_.LocalPort();
    thread_ = std::thread([this, script = std::move(script)] {
        TTcpSocket peerSocket;
        try {
            while (!stop_) {
                if (listener_.WaitReadable(50)) {
                    listener_.AcceptInto(peerSocket);
                    break;
                }
            }
            if (stop_) return;
            TScriptPeer peer(peerSocket, stop_);
            try {
                script(peer);
            } catch (const std::exception& e) {
                error_ = e.what();
            }
            transcript_ = peer.Transcript;
        } catch (const std::exception& e) {
            error_ = e.what();
        }
        peerSocket.Close();
    });
}

const std::vector<std::string>& TScriptServer::Finish() {
    if (thread_.joinable()) thread_.join();
    return transcript_;
}

TScriptServer::~TScriptServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void PlaySmtp(TScriptPeer& peer, const TSmtpPlay& play, TSmtpRecord& record) {
    peer.Send(play.Greeting);
    size_t rcptIndex = 0;
    for (;;) {
        const std::string line = peer.ReadLine();
        if (peer.Eof() && line.empty()) return;
        record.Commands.push_back(line);
        std::string verb = line.substr(0, line.find(' '));
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (verb == "EHLO") {
            peer.Send(play.Ehlo);
            if (play.DropAfterEhlo) {
                peer.Close();
                return;
            }
        } else if (verb == "HELO") {
            peer.Send(play.Helo);
        } else if (verb == "RSET") {
            peer.Send(play.Rset);
        } else if (verb == "AUTH") {
            peer.Send(play.AuthUser);
            if (play.AuthUser.rfind("334", 0) != 0) continue;
            record.Commands.push_back(peer.ReadLine());
            peer.Send(play.AuthPassword);
            if (play.AuthPassword.rfind("334", 0) != 0) continue;
            record.Commands.push_back(peer.ReadLine());
            peer.Send(play.AuthResult);
        } else if (verb == "MAIL") {
            peer.Send(play.Mail);
        } else if (verb == "RCPT") {
            peer.Send(play.Rcpt[std::min(rcptIndex++, play.Rcpt.size() - 1)]);
        } else if (verb == "DATA") {
            peer.Send(play.Data);
            if (play.Data.rfind("354", 0) != 0) continue;
            int count = 0;
            for (;;) {
                if (play.DropAfterDataLines >= 0 && count == play.DropAfterDataLines) {
                    peer.Close();
                    return;
                }
                const std::string dataLine = peer.ReadLine();
                if (peer.Eof() && dataLine.empty()) return;
                if (dataLine == ".") {
                    record.Commands.push_back(dataLine);
                    break;
                }
                record.Data.push_back(dataLine);
                ++count;
            }
            peer.Send(play.End);
        } else if (verb == "QUIT") {
            peer.Send("221 2.0.0 Bye\r\n");
            peer.ReadToEnd();
            return;
        } else {
            peer.Send("500 5.5.2 Command unrecognized\r\n");
        }
    }
}

// --- listeners ----------------------------------------------------------------

TFullBacklogListener::TFullBacklogListener() {
    listener_.Listen("127.0.0.1", 0, 0);
    port_ = listener_.LocalPort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connect until one connect no longer completes: the queue is full then.
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) continue;
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, 200) == 0) break;
    }
}

TFullBacklogListener::~TFullBacklogListener() {
    for (const int fd : fillers_) ::close(fd);
}

uint16_t ClosedLoopbackPort() {
    TTcpSocket socket;
    socket.Allocate();
    socket.Bind("127.0.0.1", 0);
    const uint16_t port = socket.LocalPort();
    socket.Close();
    return port;
}

// --- aiosmtpd peer --------------------------------------------------------------

std::string TReceivedMail::Field(const std::string& key) const {
    const auto it = Fields.find(key);
    return it == Fields.end() ? std::string() : it->second;
}

TAiosmtpdServer::TAiosmtpdServer(const std::string& user, const std::string& password, bool requireAuth)
    : TAiosmtpdServer(TAiosmtpdOptions{user, password, requireAuth, "", "", false, 0}) {}

TAiosmtpdServer::TAiosmtpdServer(const TAiosmtpdOptions& options) {
    outDir_ = MakeHostTempFolder("mailpeer");
    std::string command = "exec /usr/bin/python3 " + ShellQuote(std::string(TAVZIP_TESTS_DIR) + "/peers/smtp_aiosmtpd_server.py") +
                          " --out " + ShellQuote(outDir_);
    if (!options.User.empty())
        command += " --user " + ShellQuote(options.User) + " --password " + ShellQuote(options.Password);
    if (options.RequireAuth) command += " --require-auth";
    if (!options.TlsCert.empty())
        command += " --tls-cert " + ShellQuote(options.TlsCert) + " --tls-key " + ShellQuote(options.TlsKey);
    if (options.ImplicitTls) command += " --implicit-tls";
    if (options.Port != 0) command += " --port " + std::to_string(options.Port);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    pipe_ = pipe;
    char line[128] = {};
    if (std::fgets(line, sizeof line, pipe) != nullptr) {
        unsigned port = 0;
        int pid = 0;
        if (std::sscanf(line, "%u %d", &port, &pid) == 2) {
            port_ = static_cast<uint16_t>(port);
            pid_ = pid;
        }
    }
}

TAiosmtpdServer::~TAiosmtpdServer() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_ != nullptr) ::pclose(static_cast<FILE*>(pipe_));
    RemoveHostTree(outDir_);
}

int TAiosmtpdServer::ReceivedCount() const {
    int count = 0;
    while (::access((outDir_ + "/" + std::to_string(count + 1) + ".summary").c_str(), F_OK) == 0) ++count;
    return count;
}

std::vector<std::string> TAiosmtpdServer::Commands() const {
    std::vector<std::string> commands;
    if (::access((outDir_ + "/commands.log").c_str(), F_OK) != 0) return commands;
    std::istringstream log(ReadHostFile(outDir_ + "/commands.log"));
    for (std::string line; std::getline(log, line);) commands.push_back(line);
    return commands;
}

TReceivedMail TAiosmtpdServer::Received(int index) const {
    TReceivedMail mail;
    const std::string base = outDir_ + "/" + std::to_string(index);
    // The summary is complete before the server answers the final ".".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::access((base + ".summary").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    std::istringstream summary(ReadHostFile(base + ".summary"));
    for (std::string line; std::getline(summary, line);) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        mail.Fields.emplace(key, line.substr(colon + 2));
        if (key.rfind("header ", 0) == 0) mail.HeaderNames.push_back(key.substr(7));
    }
    mail.Raw = ReadHostFile(base + ".eml");
    if (::access((base + ".attachment").c_str(), F_OK) == 0) mail.Attachment = ReadHostFile(base + ".attachment");
    return mail;
}

}  // namespace tavzip::testing

namespace tavzip::testing {

// --- certificates -----------------------------------------------------------------

namespace {

bool Run(const std::string& folder, const std::string& command) {
    return std::system(("cd " + ShellQuote(folder) + " && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

const TTestCertificates& TTestCertificates::Get() {
    static const TTestCertificates certificates;
    return certificates;
}

TTestCertificates::TTestCertificates() {
    folder_ = MakeHostTempFolder("tlscerts");
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string caExtensions = "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign";
    WriteHostFile(folder_ + "/local.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    WriteHostFile(folder_ + "/wrong.ext", "subjectAltName=DNS:mail.wrong.example\n");
    // A minimal CA setup for "openssl ca", the one road to dates in the past.
    WriteHostFile(folder_ + "/ca.cnf",
                  "[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
                  "default_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n");
    WriteHostFile(folder_ + "/index.txt", "");
    WriteHostFile(folder_ + "/serial", "1000\n");
    auto request = [&](const std::string& name) {
        return "openssl req " + key + " -keyout " + name + ".key -out " + name + ".csr -subj /CN=" + name;
    };
    auto sign = [&](const std::string& name, const std::string& ca, const std::string& ext, int serial) {
        return "openssl x509 -req -in " + name + ".csr -CA " + ca + ".pem -CAkey " + ca + ".key -set_serial " +
               std::to_string(serial) + " -days 30 -extfile " + ext + " -out " + name + ".pem";
    };
    ready_ = Run(folder_, "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 30 -subj '/CN=Test Mail CA' " +
                              caExtensions) &&
             Run(folder_, "openssl req -x509 " + key + " -keyout otherca.key -out otherca.pem -days 30 -subj '/CN=Other CA' " +
                              caExtensions) &&
             Run(folder_, request("good") + " && " + sign("good", "ca", "local.ext", 2)) &&
             Run(folder_, request("wronghost") + " && " + sign("wronghost", "ca", "wrong.ext", 3)) &&
             Run(folder_, request("untrusted") + " && " + sign("untrusted", "otherca", "local.ext", 4)) &&
             Run(folder_, request("expired") + " && openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key "
                                               "-in expired.csr -out expired.pem -notext -extfile local.ext "
                                               "-startdate 20200101000000Z -enddate 20200201000000Z");
}

}  // namespace tavzip::testing
