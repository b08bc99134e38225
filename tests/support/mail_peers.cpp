// The in-process scripted SMTP server and the helpers every host shares.
#include "support/mail_peers.h"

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
    // Loops because one Send may take only part of the bytes; a socket error ends the loop quietly
    // so that a script answering a departed client goes on.
    size_t sent = 0;
    try {
        while (sent < bytes.size()) sent += socket_.Send(bytes.data() + sent, bytes.size() - sent);
    } catch (const ESocketError&) {
        // the client has gone; the script goes on reading the end
    }
}

// Serves lines from buffer_ and receives more only when it holds no newline; each line returned is
// also appended to Transcript.
std::string TScriptPeer::ReadLine() {
    for (;;) {
        const size_t p = buffer_.find('\n');
        if (p != std::string::npos) {
            std::string line = buffer_.substr(0, p);
            buffer_.erase(0, p + 1);
            // Strips the CR, so CR LF and bare LF endings give the same line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Transcript.push_back(line);
            return line;
        }
        // Once eof_ is set, every call returns an empty string without touching the socket.
        if (eof_) return std::string();
        bool readable = false;
        try {
            // Waits at most 50 ms at a time, so a stop set by the server's destructor is seen
            // within one wait.
            readable = !stop_ && socket_.IsOpen() && socket_.WaitReadable(50);
        } catch (const ESocketError&) {
            readable = false;
        }
        // A stop or a closed socket counts as the client closing; the next pass returns what is
        // buffered or an empty string.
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
        // Receive returning 0 is an orderly close: an unterminated last line is returned once, and
        // the following call returns an empty string.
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

// Only eof_ with an empty result ends the loop, so empty lines inside the message are kept; the
// "." itself is not.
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

// A tick with no byte waiting still counts, so the whole call lasts at most about count × tickMs;
// it returns early on stop, close, error or end of stream.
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

// Port 0 lets the system pick a free port, read back before the thread starts, so Port() is valid
// once the constructor returns.
TScriptServer::TScriptServer(TScript script) {
    listener_.Listen("127.0.0.1", 0, 4);
    port_ = listener_.LocalPort();
    thread_ = std::thread([this, script = std::move(script)] {
        TTcpSocket peerSocket;
        try {
            // Polls in 50 ms steps so that stop_ can end the wait for a client that never
            // connects.
            while (!stop_) {
                if (listener_.WaitReadable(50)) {
                    listener_.AcceptInto(peerSocket);
                    break;
                }
            }
            if (stop_) return;
            // Only the first connection is taken, and the script runs on this thread; its
            // exceptions are kept as text, since one escaping the thread would end the process.
            TScriptPeer peer(peerSocket, stop_);
            try {
                script(peer);
            } catch (const std::exception& e) {
                error_ = e.what();
            }
            // Copied after the script returns or throws, so lines read before a failure still
            // reach Finish.
            transcript_ = peer.Transcript;
        } catch (const std::exception& e) {
            error_ = e.what();
        }
        peerSocket.Close();
    });
}

// Does not set stop_, so it waits for the script to end by itself; transcript_ and error_ are read
// only after this join.
const std::vector<std::string>& TScriptServer::Finish() {
    if (thread_.joinable()) thread_.join();
    return transcript_;
}

// Setting stop_ first ends an accept wait or a ReadLine within about 50 ms, letting the join
// complete.
TScriptServer::~TScriptServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// Upper-cases the verb (text before the first space) and answers from play. Command lines, and the
// AUTH lines read here, go to record.Commands; message lines go to record.Data. Returns on client
// close, after QUIT, or at a set drop.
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
            // The next AUTH step runs only after a 334 reply; with AuthUser set to a 535 reply,
            // for example, no credential line is read.
            if (play.AuthUser.rfind("334", 0) != 0) continue;
            record.Commands.push_back(peer.ReadLine());
            peer.Send(play.AuthPassword);
            if (play.AuthPassword.rfind("334", 0) != 0) continue;
            record.Commands.push_back(peer.ReadLine());
            peer.Send(play.AuthResult);
        } else if (verb == "MAIL") {
            peer.Send(play.Mail);
        } else if (verb == "RCPT") {
            // Successive RCPTs take the replies in turn, and the last repeats: with two replies,
            // the third and later RCPTs get the second.
            peer.Send(play.Rcpt[std::min(rcptIndex++, play.Rcpt.size() - 1)]);
        } else if (verb == "DATA") {
            peer.Send(play.Data);
            // Without a 354 reply no message lines are read, and the loop goes back to commands.
            if (play.Data.rfind("354", 0) != 0) continue;
            int count = 0;
            for (;;) {
                // Checked before each read, so a DropAfterDataLines of 0 closes right after the
                // 354.
                if (play.DropAfterDataLines >= 0 && count == play.DropAfterDataLines) {
                    if (!play.ReplyBeforeDrop.empty()) peer.Send(play.ReplyBeforeDrop);
                    peer.Close();
                    return;
                }
                const std::string dataLine = peer.ReadLine();
                if (peer.Eof() && dataLine.empty()) return;
                // The lone "." is recorded among the commands, marking where the message ended.
                if (dataLine == ".") {
                    record.Commands.push_back(dataLine);
                    break;
                }
                record.Data.push_back(dataLine);
                ++count;
            }
            peer.Send(play.End);
        } else if (verb == "QUIT") {
            // After the 221, reads on until the client closes.
            peer.Send("221 2.0.0 Bye\r\n");
            peer.ReadToEnd();
            return;
        } else {
            peer.Send("500 5.5.2 Command unrecognized\r\n");
        }
    }
}

// Binding to port 0 makes the system choose a free port, and closing releases it so that nothing
// listens there.
uint16_t ClosedLoopbackPort() {
    TTcpSocket socket;
    socket.Allocate();
    socket.Bind("127.0.0.1", 0);
    const uint16_t port = socket.LocalPort();
    socket.Close();
    return port;
}

// Returns "" for an absent key, so missing fields compare as empty.
std::string TReceivedMail::Field(const std::string& key) const {
    const auto it = Fields.find(key);
    return it == Fields.end() ? std::string() : it->second;
}

}  // namespace tavzip::testing

namespace tavzip::testing {

// --- certificates -----------------------------------------------------------------

namespace {

// Runs command in folder through the shell with all output discarded; true only for exit status 0.
bool Run(const std::string& folder, const std::string& command) {
    return std::system(("cd " + ShellQuote(folder) + " && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// A function-local static: the certificates are made on the first call, and C++ runs that
// initialisation once even with concurrent callers.
const TTestCertificates& TTestCertificates::Get() {
    static const TTestCertificates certificates;
    return certificates;
}

// The && chain stops at the first failing openssl step, leaving ready_ false and the later files
// unmade.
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
    // openssl ca needs an index database, empty at first, and a serial file; serial 1000 keeps its
    // numbers apart from the -set_serial values 2, 3 and 4.
    WriteHostFile(folder_ + "/index.txt", "");
    WriteHostFile(folder_ + "/serial", "1000\n");
    // Each request makes a new EC P-256 key with no passphrase (-nodes) and a CSR whose common
    // name is the given name.
    auto request = [&](const std::string& name) {
        return "openssl req " + key + " -keyout " + name + ".key -out " + name + ".csr -subj /CN=" + name;
    };
    auto sign = [&](const std::string& name, const std::string& ca, const std::string& ext, int serial) {
        return "openssl x509 -req -in " + name + ".csr -CA " + ca + ".pem -CAkey " + ca + ".key -set_serial " +
               std::to_string(serial) + " -days 30 -extfile " + ext + " -out " + name + ".pem";
    };
    // Both CAs are self-signed with CA:TRUE and keyCertSign so that they can sign; only untrusted
    // is signed by otherca, so it does not chain to ca.pem.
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
