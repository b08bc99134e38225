#include "mail/smtp_client.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "mail/coder_3to4.h"
#include "mail/errors.h"
#include "mail/mailbox.h"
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
    if (value != atNone) useEhlo_ = true;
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
    maxMessageSize_ = 0;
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
            maxMessageSize_ = 0;
            Introduce();
        }
        // A bearer token goes over an encrypted connection only.
        if (authenticationType_ == atXOAuth2 && !TLSActive()) throw EIdException(kSignInNeedsTLS);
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

namespace {

// The number of a "SIZE n" line; 0 (no limit) for anything but digits, and
// for a number too large to be a limit at all.
int64_t SizeLimitOf(const std::string& text) {
    const std::string digits = Trim(text);
    if (digits.empty() || digits.size() > 15) return 0;
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Every line "AUTH mech mech" or "AUTH=mech" of the EHLO reply adds its words.
// The word before the first separator is empty, so the list may hold an
// empty entry; only the presence of "LOGIN" matters. One pass over each
// line and a set of the names seen keep a reply of many names linear.
void TIdSMTP::ReadAuthSchemes() {
    std::unordered_set<std::string> seen(supportedAuthSchemes_.begin(), supportedAuthSchemes_.end());
    for (const auto& text : LastReply().Text) {
        const std::string line = UpperCase(text);
        if (line == "STARTTLS" || line.rfind("STARTTLS ", 0) == 0) startTLSOffered_ = true;
        if (line.rfind("SIZE ", 0) == 0) maxMessageSize_ = SizeLimitOf(line.substr(5));
        if (line.size() < 5 || !(line.compare(0, 5, "AUTH ") == 0 || line.compare(0, 5, "AUTH=") == 0)) continue;
        std::string rest = line.substr(4);
        std::replace(rest.begin(), rest.end(), '=', ' ');
        for (size_t start = 0; start < rest.size();) {
            size_t space = rest.find(' ', start);
            if (space == std::string::npos) space = rest.size();
            std::string word = rest.substr(start, space - start);
            start = space + 1;
            if (seen.insert(word).second) supportedAuthSchemes_.push_back(std::move(word));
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

// An envelope address stands between angle brackets as it is: anything but
// a plain mailbox ("a@b> SIZE=1", blanks, control or 8-bit bytes) would
// change the command. The empty reverse path stays allowed.
std::string TIdSMTP::Mailbox(const std::string& address) {
    Argument(address);
    if (!address.empty() && !IsPlainMailbox(address))
        throw EIdException("Not a plain mail address: " + address);
    return address;
}

// RFC 7628-style initial response: "user=" mailbox ^A "auth=Bearer " token
// ^A ^A, base64-encoded. A 334 carries the server's error details; the
// empty line ends the exchange and the server then refuses with its code.
void TIdSMTP::AuthXOAuth2() {
    const std::string response = "user=" + Argument(Username) + "\x01" "auth=Bearer " + Argument(AccessToken) + "\x01\x01";
    if (SendCommand("AUTH XOAUTH2 " + EncodeBase64(response), {235, 334}) == 334) SendCommand("", {235});
    authenticated_ = true;
}

void TIdSMTP::MailFrom(const std::string& address) { SendCommand("MAIL FROM:<" + Mailbox(address) + ">", {250}); }

void TIdSMTP::RcptTo(const std::string& address) { SendCommand("RCPT TO:<" + Mailbox(address) + ">", {250, 251}); }

void TIdSMTP::Data(TIdMessage& message) {
    // A refusal shows the server's text. Any other answer but 354 (a 250
    // from a server that took DATA for something else) has no text that
    // would tell the user what went wrong.
    const int code = SendCommand("DATA", {});
    if (code >= 100 && code < 400 && code != 354)
        throw EIdProtocolReplyError(
            "The server did not accept the message data (" + std::to_string(code) + " instead of 354)", code);
    CheckReply(code, {354});
    const TIdWriteBuffering buffering(*this);  // the text goes out in full sends; "." flushes it
    SetHeaderValue(message.ExtraHeaders, "X-Mailer", MailAgent);
    try {
        WriteMessage(message, false);
    } catch (const EIdException&) {
        // A server that refuses the message while it comes (552, too large)
        // answers and closes; the reset that follows says less than its reply.
        if (ReadPendingReply()) CheckReply(LastReply().NumericCode, {250});
        throw;
    }
    WriteLine(".");
    FlushWriteBuffer();
    if (OnMessageEnded) OnMessageEnded(*this);
    ReadReply();
    CheckReply(LastReply().NumericCode, {250});
}

void TIdSMTP::CheckMessageSize(TIdMessage& message) {
    if (maxMessageSize_ <= 0) return;
    SetHeaderValue(message.ExtraHeaders, "X-Mailer", MailAgent);  // as Data writes it
    const int64_t size = EncodedSize(message);
    if (size > maxMessageSize_) throw EIdMessageTooLarge(size, maxMessageSize_);
}

void TIdSMTP::Send(TIdMessage& message) {
    CheckMessageSize(message);
    Rset();
    const bool loginOffered = std::find(supportedAuthSchemes_.begin(), supportedAuthSchemes_.end(), "LOGIN") !=
                              supportedAuthSchemes_.end();
    if (authenticationType_ == atLogin && loginOffered && !authenticated_) AuthLogin();
    if (authenticationType_ == atXOAuth2 && !authenticated_) AuthXOAuth2();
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
    maxMessageSize_ = 0;
    if (failure) std::rethrow_exception(failure);
}

int TIdSMTP::Verify(const std::string& user) { return SendCommand("VRFY " + Argument(user), {250, 251}); }

int TIdSMTP::Expand(const std::string& list) { return SendCommand("EXPN " + Argument(list), {250, 251}); }

}  // namespace tavzip
