// Peers for the mail tests, all on 127.0.0.1 with ports chosen by the system:
// - TScriptServer: an in-process SMTP-ish server that runs a script against
//   one client connection (send these bytes, read a line, drop the line...),
//   for what a real server will not do on request;
// - TFullBacklogListener: a listener whose accept queue is full, so that a
//   further connect hangs;
// - TAiosmtpdServer: Debian's aiosmtpd (tests/peers/smtp_aiosmtpd_server.py)
//   as a child process, with the email-package summary of what it received,
//   in clear or over TLS (STARTTLS, or TLS from the first byte);
// - TTestCertificates: a throwaway CA and server certificates made with the
//   openssl command.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace tavzip::testing {

// The server side of one connection, as a script sees it.
class TScriptPeer {
public:
    TScriptPeer(TTcpSocket& socket, const std::atomic<bool>& stop) : socket_(socket), stop_(stop) {}
    void Send(const std::string& bytes);
    // The next line from the client without its CR LF; Eof() tells when the
    // client closed (then the result is what was left, possibly empty).
    std::string ReadLine();
    bool Eof() const { return eof_; }
    // Reads DATA lines up to the lone "." and returns them (dots as sent).
    std::vector<std::string> ReadData();
    // Reads lines until the client closes; returns them.
    std::vector<std::string> ReadToEnd();
    // Reads one byte every tickMs, count times at most (a slow reader).
    void ReadSlowly(int count, int tickMs);
    void Close() { socket_.Close(); }
    // Every line read so far.
    std::vector<std::string> Transcript;

private:
    TTcpSocket& socket_;
    const std::atomic<bool>& stop_;
    std::string buffer_;
    bool eof_ = false;
};

class TScriptServer {
public:
    using TScript = std::function<void(TScriptPeer&)>;
    explicit TScriptServer(TScript script);
    ~TScriptServer();
    TScriptServer(const TScriptServer&) = delete;
    TScriptServer& operator=(const TScriptServer&) = delete;

    uint16_t Port() const { return port_; }
    // Waits for the script to end; returns the lines it read.
    const std::vector<std::string>& Finish();
    // A failure inside the script (empty when none).
    const std::string& ScriptError() const { return error_; }

private:
    TTcpSocket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::string> transcript_;
    std::string error_;
};

// A scripted SMTP server's replies; each text is sent as it stands (several
// lines, blank lines and bare LFs included). Fields left at their defaults
// give a well-behaved server that offers AUTH LOGIN.
struct TSmtpPlay {
    std::string Greeting = "220 peer.test ESMTP ready\r\n";
    std::string Ehlo = "250-peer.test greets you\r\n250-AUTH PLAIN LOGIN\r\n250 HELP\r\n";
    std::string Helo = "250 peer.test\r\n";
    std::string Rset = "250 2.0.0 OK\r\n";
    std::string AuthUser = "334 VXNlcm5hbWU6\r\n";
    std::string AuthPassword = "334 UGFzc3dvcmQ6\r\n";
    std::string AuthResult = "235 2.7.0 Authentication successful\r\n";
    std::string Mail = "250 2.1.0 OK\r\n";
    std::vector<std::string> Rcpt = {"250 2.1.5 OK\r\n"};  // in order; the last one repeats
    std::string Data = "354 End data with <CR><LF>.<CR><LF>\r\n";
    std::string End = "250 2.0.0 OK queued\r\n";
    int DropAfterDataLines = -1;  // >= 0: close after reading that many DATA lines
    std::string ReplyBeforeDrop;  // sent just before that close (a refusal of the message)
    bool DropAfterEhlo = false;   // close right after answering EHLO
};

// What the client sent: its command lines (credentials included) and the
// lines of the message between DATA and the lone ".".
struct TSmtpRecord {
    std::vector<std::string> Commands;
    std::vector<std::string> Data;
};

// Plays an SMTP server after `play` on one connection.
void PlaySmtp(TScriptPeer& peer, const TSmtpPlay& play, TSmtpRecord& record);

// A loopback listener whose accept queue is full: a further connect hangs.
class TFullBacklogListener {
public:
    TFullBacklogListener();
    ~TFullBacklogListener();
    uint16_t Port() const { return port_; }

private:
    TTcpSocket listener_;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
uint16_t ClosedLoopbackPort();

// The summary the aiosmtpd peer writes for one received message.
struct TReceivedMail {
    std::multimap<std::string, std::string> Fields;  // "mail_from", "header Subject", ...
    std::vector<std::string> HeaderNames;            // in the order received
    std::string Raw;                                 // the message data
    std::string Attachment;                          // decoded attachment bytes
    std::string Field(const std::string& key) const;  // first value or ""
};

struct TAiosmtpdOptions {
    std::string User;      // empty: no AUTH offered
    std::string Password;
    bool RequireAuth = false;  // MAIL refused before a login
    std::string TlsCert;   // host paths; set: STARTTLS required
    std::string TlsKey;
    bool ImplicitTls = false;  // TLS from the first byte instead
    uint16_t Port = 0;         // 0: a free port
    int64_t SizeLimit = 0;     // the SIZE the EHLO reply names; 0: 256 MB
    int EndDelayMs = 0;        // the answer to the end of the message waits this long
    std::string EndReply;      // set: that answer instead of taking the mail
};

class TAiosmtpdServer {
public:
    // user empty: no AUTH offered. requireAuth: MAIL refused before a login.
    TAiosmtpdServer(const std::string& user = "", const std::string& password = "", bool requireAuth = false);
    explicit TAiosmtpdServer(const TAiosmtpdOptions& options);
    ~TAiosmtpdServer();
    TAiosmtpdServer(const TAiosmtpdServer&) = delete;
    TAiosmtpdServer& operator=(const TAiosmtpdServer&) = delete;

    bool Started() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    // Message number index (from 1) as the server received it.
    TReceivedMail Received(int index) const;
    // Number of messages received so far.
    int ReceivedCount() const;
    // The commands the server took, as "VERB tls" or "VERB clear".
    std::vector<std::string> Commands() const;
    // The dialogue as the server logged it ("C: ..." and "S: ..." lines).
    std::string Transcript() const;

private:
    std::string outDir_;
    uint16_t port_ = 0;
    int pid_ = 0;
    void* pipe_ = nullptr;
};

// A throwaway CA (ca.pem, the file for SSL_CERT_FILE) and server
// certificates with their keys, made once per process in a temporary folder:
//   good      localhost and 127.0.0.1, signed by the CA
//   wronghost mail.wrong.example only, signed by the CA
//   expired   localhost and 127.0.0.1, signed by the CA, expired in 2020
//   untrusted localhost and 127.0.0.1, signed by another CA
class TTestCertificates {
public:
    // Made on first use; Ready() false when the openssl command failed.
    static const TTestCertificates& Get();
    bool Ready() const { return ready_; }
    std::string CaFile() const { return folder_ + "/ca.pem"; }
    std::string Cert(const std::string& name) const { return folder_ + "/" + name + ".pem"; }
    std::string Key(const std::string& name) const { return folder_ + "/" + name + ".key"; }

private:
    TTestCertificates();
    std::string folder_;
    bool ready_ = false;
};

}  // namespace tavzip::testing
