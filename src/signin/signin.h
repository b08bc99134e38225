// Sign-in to the school's mail provider with OAuth 2.0, for servers that
// refuse passwords: the user signs in once in the browser, the provider
// hands the program a refresh token that is kept for the user, and each
// send trades it for a short-lived access token that the SMTP client
// presents with XOAUTH2.
//
// Two ways to sign in:
// - in the system browser (authorization code with PKCE S256, RFC 7636 and
//   RFC 8252): a listener on 127.0.0.1 takes the browser's return to the
//   registered address with the listener's port (signin_settings.h), the
//   state must be the one sent, and the browser tab then says that sign-in
//   is done; the wait ends after five minutes or when the prompt says cancel;
// - with a code (device flow, RFC 8628) for machines without a browser:
//   "To sign in, open URL and enter the code CODE", the token endpoint asked
//   at the server's interval, slow_down honoured.
//
// The browser's answer may come from any local process: one whose state is
// not this sign-in's gets an error page and the wait goes on for the right
// one.
//
// Where the token answer carries an OpenID ID token, the account it names
// must be the mailbox: a browser signed in to a colleague's account gives a
// sign-in that the mail server would refuse later, so it is refused at once
// and nothing is kept.
//
// Only the refresh token is kept (platform/secret_store.h); a rotated one is
// saved as soon as it arrives. The access token lives in this object only.
// No token, code or verifier is ever put in a message, a status or an error.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/wait.h"
#include "signin/signin_settings.h"

namespace tavzip {

enum class TSignInFailure {
    sfCancelled,    // the user stopped it
    sfTimedOut,     // nobody finished it in time
    sfNeeded,       // no sign-in kept, or the kept one is no longer valid
    sfRefused,      // the sign-in service said no
    sfUnreachable,  // the sign-in service could not be asked
    sfMismatch,     // the browser's answer belongs to another sign-in
    sfWrongAccount, // someone other than the mailbox signed in
    sfSettings,     // TAVZip.ini does not name what the sign-in needs
};

// Its message is the sentence the user sees.
class ESignInError : public std::runtime_error {
public:
    ESignInError(TSignInFailure failure, const std::string& message)
        : std::runtime_error(message), failure_(failure) {}
    TSignInFailure Failure() const { return failure_; }

private:
    TSignInFailure failure_;
};

// What the user sees while signing in: the window's small dialog, or lines
// on the console. The sign-in's waits run through the command's TWait, whose
// tick keeps a window painted; the prompt's Cancel calls that wait's Cancel.
class TSignInPrompt {
public:
    virtual ~TSignInPrompt() = default;
    // The browser was sent to url; text is "Sign in to MAILBOX in your
    // browser"; codeOffered: a sign-in with a code may be chosen instead.
    virtual void ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) = 0;
    // text is "To sign in, open PAGE and enter the code CODE"; page and code
    // are its two parts, for a prompt that shows them in rows of their own.
    virtual void ShowCode(const std::string& text, const std::string& page, const std::string& code, TWait& wait) = 0;
    // The user chose "Use a code instead" while the browser step was shown;
    // asked between the slices of the browser's wait.
    virtual bool CodeChosen() const { return false; }
};

using TSignInPromptFactory = std::function<std::unique_ptr<TSignInPrompt>()>;

namespace signin_texts {
inline const std::string Cancelled = "Sign-in was cancelled.";
inline const std::string TimedOut = "Sign-in was not finished within 5 minutes.";
inline const std::string Refused = "The sign-in service refused this program: ";
inline const std::string Declined = "Sign-in was declined in the browser (access_denied).";
inline const std::string Mismatch =
    "The browser came back with an answer that does not belong to this sign-in; nothing was accepted.";
inline const std::string CodeExpired = "The code expired before it was entered; sign in again.";
// The steps, for a status bar.
inline const std::string WaitingForBrowser = "Waiting for sign-in in the browser";
inline const std::string Completing = "Completing the sign-in";
inline const std::string AskingForCode = "Asking for a sign-in code";
inline const std::string WaitingForCode = "Waiting for the code to be entered";
inline const std::string StrayPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>TAV Zip</title></head><body>"
    "<p>This answer does not belong to the sign-in that TAV Zip is waiting for; it was not taken.</p></body></html>";
inline const std::string BadToken =
    "The sign-in service sent a token that is too long or not well-formed; nothing was kept.";
inline const std::string DonePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>TAV Zip</title></head><body>"
    "<p>Sign-in is done. You may close this tab and return to TAV Zip.</p></body></html>";
inline const std::string FailedPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>TAV Zip</title></head><body>"
    "<p>Sign-in did not succeed. You may close this tab; TAV Zip says why.</p></body></html>";
std::string SignInTo(const std::string& mailbox);  // "Sign in to MAILBOX in your browser"
std::string NotSignedIn(const std::string& mailbox);
std::string NoLongerValid(const std::string& mailbox);
std::string WrongAccount(const std::string& account, const std::string& mailbox);
std::string Revoked(const std::string& mailbox, const std::string& host);
std::string NotRevoked(const std::string& mailbox, const std::string& host, const std::string& why);
std::string ForgottenOnly(const std::string& mailbox, TSignInProvider provider);
std::string Renewing(const std::string& mailbox);
std::string CodeNotOffered(const std::string& provider);
// A 535 to the sign-in's login after the renewal and retry.
std::string MailServerRefused(const std::string& mailbox);
// Microsoft's "SmtpClientAuthentication is disabled".
std::string SmtpAuthDisabled(const std::string& mailbox);
}  // namespace signin_texts

class TSignIn {
public:
    // openBrowser hands an address to the system browser; false when it
    // could not (the address is shown for copying all the same).
    using TOpenBrowser = std::function<bool(const std::string& url)>;

    // The browser's wait and the code's wait.
    static constexpr int kWaitLimitMs = 5 * 60 * 1000;
    // Each request to the sign-in service, as for mail.
    static constexpr int kRequestLimitMs = 60000;

    TSignIn(TSignInSettings settings, TOpenBrowser openBrowser);

    const TSignInSettings& Settings() const { return settings_; }
    // A refresh token is kept for the mailbox.
    bool SignedIn() const;
    // Why the kept sign-in cannot be read safely (a FIFO, a linked folder),
    // or empty.
    std::string StoreProblem() const;
    // Signs in through the browser, or with a code when useCode is set or
    // the prompt asks for it; keeps the refresh token. Raises ESignInError,
    // and EWaitCancelled when wait is cancelled.
    void SignInInteractively(TSignInPrompt& prompt, bool useCode, TWait& wait);
    // An access token for the mailbox: the one in memory while it is fresh,
    // else a new one from the kept refresh token (renew forces that).
    // Raises ESignInError sfNeeded when nothing is kept or the service no
    // longer takes it (invalid_grant, or a bare 400 or 401; the kept token
    // is then forgotten, unless another run has replaced it meanwhile).
    std::string AccessToken(bool renew, TWait& wait);
    // Withdraws the kept sign-in at the service where it offers that, then
    // forgets it and the token in memory; returns the sentence that says
    // which happened.
    std::string SignOut(TWait& wait);

    // The steps, for a status bar.
    std::function<void(const std::string&)> OnStatus;

private:
    // What the browser sign-in sent, to check and complete its answer.
    struct TBrowserSignIn {
        std::string Verifier;
        std::string State;
        std::string Redirect;
    };
    void SignInWithBrowser(TSignInPrompt& prompt, bool& switchToCode, TWait& wait);
    void CompleteBrowserSignIn(const TBrowserSignIn& road, const std::map<std::string, std::string>& fields,
                               TWait& wait);
    void SignInWithCode(TSignInPrompt& prompt, TWait& wait);
    // Keeps a new access token in memory and a new refresh token (when not
    // empty) in the store at once.
    void Keep(const std::string& access, int expiresIn, const std::string& refresh);
    void Status(const std::string& text) {
        if (OnStatus) OnStatus(text);
    }

    TSignInSettings settings_;
    TOpenBrowser openBrowser_;
    std::string accessToken_;
    std::chrono::steady_clock::time_point accessExpiry_{};
};

}  // namespace tavzip
