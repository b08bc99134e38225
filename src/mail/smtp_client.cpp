#include "mail/smtp_client.h"

#include <algorithm>
#include <exception>

#include "mail/coder_3to4.h"
#include "mail/errors.h"
#include "mail/text_util.h"
#include "platform/socket.h"

namespace tavzip {

TIdSMTP::~TIdSMTP() {
    // Leave quietly: the destructor never raises.
    try {
        if (ioHandler_ && ioHandler_->IsOpen()) TIdTCPConnection::Disconnect();
    } catch (...) {
    }
}

void TIdSMTP::SetAuthenticationType(TAuthenticationType value) {
    authenticationType_ = value;
    if (value == atLogin) useEhlo_ = true;
}

void TIdSMTP::SetUseEhlo(bool value) {
    useEhlo_ = value;
    if (!value) authenticationType_ = atNone;
}

void TIdSMTP::Connect(int32_t timeoutMs) {
    // A new connection starts with no login and knows no mechanisms, also
    // when the last one was dropped without a Disconnect.
    authenticated_ = false;
    supportedAuthSchemes_.clear();
    startTLSOffered_ = false;
    TIdTCPClient::Connect(timeoutMs);
    try {
        if (ImplicitTLS || Port == kImplicitTLSPort) StartTLS(Host);
        Greeting();
        supportedAuthSchemes_.clear();
        Introduce();
        if (startTLSOffered_ && !TLSActive()) {
            StartTLSCommand();
            supportedAuthSchemes_.clear();
            startTLSOffered_ = false;
            Introduce();
        }
    } catch (...) {
        try {
            Disconnect();
        } catch (...) {
        }
        throw;
    }
}

void TIdSMTP::Greeting() {
    ReadReply();
    CheckReply(LastReply().NumericCode, {220});
}

void TIdSMTP::Introduce() {
    const std::string name = HeloName.empty() ? LocalHostName() : HeloName;
    if (useEhlo_) {
        Ehlo(name);
        if (LastReply().NumericCode == 250) return;
    }
    Helo(name);
}

// Arguments come from settings and messages; a line break in one would end
// the command early and let the rest be read as further commands.
std::string TIdSMTP::Argument(const std::string& text) {
    if (text.find_first_of("\r\n") != std::string::npos) throw EIdException("Line break in SMTP command argument.");
    return text;
}

void TIdSMTP::Ehlo(const std::string& name) {
    if (SendCommand("EHLO " + Argument(name), {}) == 250) ReadAuthSchemes();
}

void TIdSMTP::Helo(const std::string& name) { SendCommand("HELO " + Argument(name), {250}); }

// Every line "AUTH mech mech" or "AUTH=mech" of the EHLO reply adds its words.
// The word before the first separator is empty, so the list may hold an
// empty entry; only the presence of "LOGIN" matters.
void TIdSMTP::ReadAuthSchemes() {
    for (const auto& text : LastReply().Text) {
        const std::string line = UpperCase(text);
        if (line == "STARTTLS" || line.rfind("STARTTLS ", 0) == 0) startTLSOffered_ = true;
        if (line.size() < 5 || !(line.compare(0, 5, "AUTH ") == 0 || line.compare(0, 5, "AUTH=") == 0)) continue;
        std::string rest = line.substr(4);
        std::replace(rest.begin(), rest.end(), '=', ' ');
        while (!rest.empty()) {
            const size_t space = rest.find(' ');
            const std::string word = rest.substr(0, space);
            rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
            if (std::find(supportedAuthSchemes_.begin(), supportedAuthSchemes_.end(), word) ==
                supportedAuthSchemes_.end())
                supportedAuthSchemes_.push_back(word);
        }
    }
}

// The server's 220 lets the handshake start; its refusal is the error (the
// server offered TLS, so going on in clear would be a downgrade).
void TIdSMTP::StartTLSCommand() {
    SendCommand("STARTTLS", {220});
    StartTLS(Host);
}

void TIdSMTP::Rset() { SendCommand("RSET", {}); }

void TIdSMTP::AuthLogin() {
    SendCommand("AUTH LOGIN", {334});
    SendCommand(EncodeBase64(Username), {334});
    SendCommand(EncodeBase64(Password), {235});
    authenticated_ = true;
}

void TIdSMTP::MailFrom(const std::string& address) { SendCommand("MAIL FROM:<" + Argument(address) + ">", {250}); }

void TIdSMTP::RcptTo(const std::string& address) { SendCommand("RCPT TO:<" + Argument(address) + ">", {250, 251}); }

void TIdSMTP::Data(TIdMessage& message) {
    SendCommand("DATA", {354});
    const TIdWriteBuffering buffering(*this);  // the text goes out in full sends; "." flushes it
    SetHeaderValue(message.ExtraHeaders, "X-Mailer", MailAgent);
    WriteMessage(message, false);
    SendCommand(".", {250});
}

void TIdSMTP::Send(TIdMessage& message) {
    Rset();
    const bool loginOffered = std::find(supportedAuthSchemes_.begin(), supportedAuthSchemes_.end(), "LOGIN") !=
                              supportedAuthSchemes_.end();
    if (authenticationType_ == atLogin && loginOffered && !authenticated_) AuthLogin();
    MailFrom(message.From.Address);
    for (const auto* list : {&message.Recipients, &message.CCList, &message.BccList})
        for (const auto& item : list->Items) RcptTo(item.Address);
    Data(message);
}

void TIdSMTP::Disconnect() {
    // QUIT is written but its reply is not awaited. The connection is closed
    // also when writing QUIT failed; that failure is raised afterwards.
    std::exception_ptr failure;
    try {
        if (IsConnected()) WriteLine("QUIT");
    } catch (...) {
        failure = std::current_exception();
    }
    TIdTCPConnection::Disconnect();
    authenticated_ = false;
    supportedAuthSchemes_.clear();
    startTLSOffered_ = false;
    if (failure) std::rethrow_exception(failure);
}

int TIdSMTP::Verify(const std::string& user) { return SendCommand("VRFY " + Argument(user), {250, 251}); }

int TIdSMTP::Expand(const std::string& list) { return SendCommand("EXPN " + Argument(list), {250, 251}); }

}  // namespace tavzip
