// The in-process scripted SMTP server and the helpers every host shares.
#include "support/mail_peers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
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

uint16_t ClosedLoopbackPort() {
    TTcpSocket socket;
    socket.Allocate();
    socket.Bind("127.0.0.1", 0);
    const uint16_t port = socket.LocalPort();
    socket.Close();
    return port;
}

std::string TReceivedMail::Field(const std::string& key) const {
    const auto it = Fields.find(key);
    return it == Fields.end() ? std::string() : it->second;
}

}  // namespace tavzip::testing
