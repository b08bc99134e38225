/*
 * Runs two test peers for the mail client on POSIX. The first is a loopback listener whose accept
 * queue is stuffed with nonblocking connects. The second is an SMTP server started as a python3
 * child through popen. The child reports its port and pid on its first output line. It writes what
 * it receives into a private folder: numbered .summary, .eml and .attachment files, plus
 * transcript.log and commands.log, which the accessors read back. The destructor signals the
 * child, waits for it through pclose and removes the folder.
 */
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
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_drive.h"

namespace tavzip::testing {

// --- listeners ----------------------------------------------------------------

TFullBacklogListener::TFullBacklogListener() {
    // The bound port is read back from LocalPort and used as the target of the filler connects
    // below.
    listener_.Listen("127.0.0.1", 0, 0);
    port_ = listener_.LocalPort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connect until one connect no longer completes: the queue is full then.
    for (int i = 0; i < 16; ++i) {
        // Nonblocking, so a connect the full queue cannot take returns at once as pending instead
        // of hanging the constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        // Kept before the connect result is known, so the destructor closes every filler, pending
        // ones included.
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) continue;
        pollfd wait{fd, POLLOUT, 0};
        // No writability within 200 ms means the connect stays pending, which marks the queue as
        // full. An error or a completed connect goes on, for at most 16 fillers.
        if (::poll(&wait, 1, 200) == 0) break;
    }
}

// Closing the fillers frees the listener's queue again.
TFullBacklogListener::~TFullBacklogListener() {
    for (const int fd : fillers_) ::close(fd);
}


// --- aiosmtpd peer --------------------------------------------------------------


TAiosmtpdServer::TAiosmtpdServer(const std::string& user, const std::string& password, bool requireAuth)
    : TAiosmtpdServer(TAiosmtpdOptions{user, password, requireAuth, "", "", false, 0}) {}

TAiosmtpdServer::TAiosmtpdServer(const TAiosmtpdOptions& options) {
    outDir_ = MakeHostTempFolder("mailpeer");
    // exec lets the shell replace itself with python3, so the pipe's child is the server that
    // pclose waits for.
    std::string command = "exec /usr/bin/python3 " + ShellQuote(std::string(TAVZIP_TESTS_DIR) + "/peers/smtp_aiosmtpd_server.py") +
                          " --out " + ShellQuote(outDir_);
    if (!options.User.empty())
        command += " --user " + ShellQuote(options.User) + " --password " + ShellQuote(options.Password);
    if (options.RequireAuth) command += " --require-auth";
    if (!options.TlsCert.empty())
        command += " --tls-cert " + ShellQuote(options.TlsCert) + " --tls-key " + ShellQuote(options.TlsKey);
    if (options.ImplicitTls) command += " --implicit-tls";
    if (options.Port != 0) command += " --port " + std::to_string(options.Port);
    if (options.SizeLimit > 0) command += " --size-limit " + std::to_string(options.SizeLimit);
    // Milliseconds become seconds through std::to_string of a double: 1500 gives "1.500000".
    if (options.EndDelayMs > 0) command += " --end-delay " + std::to_string(options.EndDelayMs / 1000.0);
    if (!options.EndReply.empty()) command += " --end-reply " + ShellQuote(options.EndReply);
    FILE* pipe = ::popen(command.c_str(), "r");
    // When popen fails, pipe_, port_ and pid_ keep their initial values.
    if (pipe == nullptr) return;
    pipe_ = pipe;
    char line[128] = {};
    // fgets blocks until the child writes its first line, e.g. "2525 4711". A line that does not
    // yield both numbers leaves port_ and pid_ unset.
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
    // SIGTERM comes first because pclose waits for the child to exit.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_ != nullptr) ::pclose(static_cast<FILE*>(pipe_));
    RemoveHostTree(outDir_);
}

int TAiosmtpdServer::ReceivedCount() const {
    int count = 0;
    while (::access((outDir_ + "/" + std::to_string(count + 1) + ".summary").c_str(), F_OK) == 0) ++count;
    return count;
}

std::string TAiosmtpdServer::Transcript() const {
    const std::string path = outDir_ + "/transcript.log";
    // A missing log gives "" here, where ReadHostFile would throw.
    return ::access(path.c_str(), F_OK) == 0 ? ReadHostFile(path) : std::string();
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
    // index follows the 1-based numbering that ReceivedCount counts.
    const std::string base = outDir_ + "/" + std::to_string(index);
    // The summary is complete before the server answers the final ".".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms for up to 10 s. If the summary is still missing after that, ReadHostFile
    // throws.
    while (::access((base + ".summary").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    std::istringstream summary(ReadHostFile(base + ".summary"));
    for (std::string line; std::getline(summary, line);) {
        // Each line is "key: value". "header Subject: Hi" stores Fields["header Subject"] = "Hi"
        // and adds "Subject" to HeaderNames.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        mail.Fields.emplace(key, line.substr(colon + 2));
        if (key.rfind("header ", 0) == 0) mail.HeaderNames.push_back(key.substr(7));
    }
    // The .eml file must exist, or ReadHostFile throws. The attachment file is optional.
    mail.Raw = ReadHostFile(base + ".eml");
    if (::access((base + ".attachment").c_str(), F_OK) == 0) mail.Attachment = ReadHostFile(base + ".attachment");
    return mail;
}

}  // namespace tavzip::testing
