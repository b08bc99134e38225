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
#pragma once

#include <string>
#include <vector>

#include "mail/message_client.h"

namespace tavzip {

enum TAuthenticationType { atNone, atLogin };

class TIdSMTP : public TIdMessageClient {
public:
    TIdSMTP() { Port = 25; }
    ~TIdSMTP() override;

    std::string Username;
    std::string Password;
    std::string HeloName;   // empty: the local host name
    std::string MailAgent;  // X-Mailer value; empty: no X-Mailer line

    TAuthenticationType AuthenticationType() const { return authenticationType_; }
    // atLogin also turns UseEhlo on.
    void SetAuthenticationType(TAuthenticationType value);
    bool UseEhlo() const { return useEhlo_; }
    // Turning EHLO off also turns authentication off.
    void SetUseEhlo(bool value);

    const std::vector<std::string>& SupportedAuthSchemes() const { return supportedAuthSchemes_; }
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
    void MailFrom(const std::string& address);
    void RcptTo(const std::string& address);
    void Data(TIdMessage& message);
    void ReadAuthSchemes();
    // text itself; raises when it holds a CR or LF.
    static std::string Argument(const std::string& text);

    TAuthenticationType authenticationType_ = atNone;
    bool useEhlo_ = true;
    std::vector<std::string> supportedAuthSchemes_;
    bool authenticated_ = false;
};

}  // namespace tavzip
