// TIdSMTP: the SMTP client (RFC 821/2821 dialogue, AUTH LOGIN with base64
// credentials as RFC 4954 asks).
//
// Connect greets and introduces itself with EHLO, falling back to HELO when
// EHLO is not answered with 250, and learns the server's AUTH mechanisms from
// the EHLO reply. Send runs one mail transaction: RSET, AUTH LOGIN when asked
// for and offered (once per connection), MAIL FROM, RCPT TO for every
// recipient, DATA, the message, and the lone full stop. Disconnect sends QUIT
// without waiting for its reply. One small method per protocol command.
//
// The password is only ever sent base64-encoded inside AUTH LOGIN; it is not
// kept anywhere else and never appears in an error text or a status.
// Command arguments (addresses, the HELO name) that hold a line break are
// refused: written as they stand they would smuggle in further commands.
//
// TLS: when the EHLO reply lists STARTTLS, Connect sends STARTTLS, runs the
// handshake (the certificate checked for Host) and sends EHLO again, so the
// login, the envelope and the message all go encrypted (RFC 3207); the
// mechanisms of the first EHLO are forgotten. On port 465, or with
// ImplicitTLS set, the connection is TLS from its first byte (RFC 8314).
// A server that offers no STARTTLS is spoken to in clear, as before. A TLS
// failure closes the connection without sending anything more.
//
// Sign-in (atXOAuth2, an addition to the password login for providers that
// refuse passwords): the login is SASL XOAUTH2 with Username as the mailbox
// and AccessToken as the bearer token, in one AUTH line. TLS is required:
// Connect refuses a server that offers neither STARTTLS nor TLS from the
// first byte before any login. An error challenge (334) is answered with an
// empty line, after which the server's refusal is the error.
//
// Message size: when the EHLO reply names a largest message ("SIZE 26214400",
// RFC 1870), Send finds the message's length before anything of the
// transaction is sent and refuses a larger one with EIdMessageTooLarge, so a
// message the server would refuse is not uploaded first. The MAIL FROM line
// stays as it always was (no SIZE parameter).
//
// The end of the message: OnMessageEnded fires once the lone full stop has
// been handed to the network. From then on the server decides; a stop of the
// send can no longer keep the message from being delivered.
#pragma once

#include <string>
#include <vector>

#include "mail/message_client.h"

namespace tavzip {

enum TAuthenticationType { atNone, atLogin, atXOAuth2 };

// The refusal of a server without TLS when sign-in is used.
inline constexpr const char* kSignInNeedsTLS = "The mail server does not offer TLS, which sign-in requires.";

class TIdSMTP : public TIdMessageClient {
public:
    TIdSMTP() { Port = 25; }
    ~TIdSMTP() override;

    std::string Username;
    std::string Password;
    std::string AccessToken;  // atXOAuth2: the bearer token; never shown
    std::string HeloName;   // empty: the local host name
    std::string MailAgent;  // X-Mailer value; empty: no X-Mailer line
    bool ImplicitTLS = false;  // TLS from the first byte also on a port other than 465

    static constexpr int32_t kImplicitTLSPort = 465;

    TAuthenticationType AuthenticationType() const { return authenticationType_; }
    // atLogin and atXOAuth2 also turn UseEhlo on.
    void SetAuthenticationType(TAuthenticationType value);
    bool UseEhlo() const { return useEhlo_; }
    // Turning EHLO off also turns authentication off.
    void SetUseEhlo(bool value);

    const std::vector<std::string>& SupportedAuthSchemes() const { return supportedAuthSchemes_; }
    // The last EHLO reply listed STARTTLS.
    bool StartTLSOffered() const { return startTLSOffered_; }
    // The largest message the last EHLO reply named (SIZE); 0: none named.
    int64_t MaxMessageSize() const { return maxMessageSize_; }
    TNotifyEvent OnMessageEnded;
    bool Authenticated() const { return authenticated_; }

    void Connect(int32_t timeoutMs) override;
    void Send(TIdMessage& message);
    void Disconnect() override;

    // Commands the client has but this program does not use.
    int Verify(const std::string& user);
    int Expand(const std::string& list);

private:
    void Greeting();
    void Introduce();
    void Ehlo(const std::string& name);  // fills SupportedAuthSchemes on 250
    void Helo(const std::string& name);
    void Rset();
    void AuthLogin();
    void AuthXOAuth2();
    void MailFrom(const std::string& address);
    void RcptTo(const std::string& address);
    void Data(TIdMessage& message);
    void ReadAuthSchemes();  // also notes STARTTLS and SIZE
    // Raises EIdMessageTooLarge when the server named a size the message passes.
    void CheckMessageSize(TIdMessage& message);
    void StartTLSCommand();
    // text itself; raises when it holds a CR or LF.
    static std::string Argument(const std::string& text);
    // address itself; raises unless it is empty or a plain mailbox.
    static std::string Mailbox(const std::string& address);

    TAuthenticationType authenticationType_ = atNone;
    bool useEhlo_ = true;
    std::vector<std::string> supportedAuthSchemes_;
    bool startTLSOffered_ = false;
    int64_t maxMessageSize_ = 0;
    bool authenticated_ = false;
};

}  // namespace tavzip
