/*
 * Runs the OAuth sign-in for one mailbox. TSignIn either sends the browser to the authorize URL
 * and waits on a loopback listener for the code, or gets a device code and polls; both trade the
 * result at the token endpoint through Ask. TokensOf checks the tokens, and TokensOfTheMailbox
 * makes sure the ID token names the mailbox, withdrawing the grant when it does not. Keep stores
 * the refresh token and holds the access token with its expiry in memory. AccessToken later renews
 * under the store's lock, and SignOut withdraws and removes the stored token.
 */
#include "signin/signin.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/loopback_listener.h"
#include "platform/random_bytes.h"
#include "platform/scope_guard.h"
#include "platform/secret_store.h"
#include "platform/text.h"
#include "signin/form_text.h"
#include "platform/sha256.h"

namespace tavzip {

namespace signin_texts {
std::string SignInTo(const std::string& mailbox) { return "Sign in to " + mailbox + " in your browser"; }
std::string NotSignedIn(const std::string& mailbox) { return "Not signed in as " + mailbox + "."; }
std::string WrongAccount(const std::string& account, const std::string& mailbox) {
    return "You signed in as " + account + ", but " + kSignInFileName + " names " + mailbox +
           " as the mailbox. Sign in as " + mailbox + ", or, if " + account + " is the mailbox, write Mailbox=" +
           account + ".";
}
std::string Revoked(const std::string& mailbox, const std::string& host) {
    return "Signed out of " + mailbox + ": the sign-in was withdrawn at " + host + " and forgotten on this computer.";
}
std::string NotRevoked(const std::string& mailbox, const std::string& host, const std::string& why) {
    return "Signed out of " + mailbox + " on this computer. The sign-in could not be withdrawn at " + host + " (" +
           why + "); it stays valid there until it expires or is withdrawn.";
}
std::string ForgottenOnly(const std::string& mailbox, TSignInProvider provider) {
    // SignOut starts from this sentence and replaces it only when it tries a withdrawal at the
    // service.
    const std::string where =
        provider == TSignInProvider::spMicrosoft
            ? "the user at https://myapps.microsoft.com (or the school's administrator in the Entra admin center, "
              "Enterprise applications) can withdraw the program's access"
            : "the program's access is withdrawn at the sign-in service itself";
    return "Signed out of " + mailbox + ": the sign-in is forgotten on this computer. The service offers no "
           "withdrawal to programs; " + where + ".";
}
std::string MailServerRefused(const std::string& mailbox) {
    return "The mail server refused the sign-in of " + mailbox + ".";
}
std::string SmtpAuthDisabled(const std::string& mailbox) {
    return "SMTP AUTH must be allowed for the mailbox " + mailbox +
           " (Exchange admin center: the mailbox's Authenticated SMTP; see the README's sign-in section).";
}
std::string Renewing(const std::string& mailbox) { return "Renewing the sign-in as " + mailbox; }
std::string CodeNotOffered(const std::string& provider) {
    return "Sign-in with a code is not offered for " + provider + "; sign in in the browser.";
}
std::string NoLongerValid(const std::string& mailbox) {
    return "The sign-in as " + mailbox + " is no longer valid (expired or withdrawn); sign in again.";
}
}  // namespace signin_texts

namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;
using json = nlohmann::json;

// The longest access token taken: its XOAUTH2 line, base64 of the mailbox
// and the token, stays within the 12,288 octets an AUTH line may have.
constexpr size_t kAccessTokenMax = 8192;

// A token endpoint's or device endpoint's answer, read as JSON.
struct TServiceAnswer {
    // Status is the HTTP status. Error and Description are the service's "error" and
    // "error_description" strings, empty when absent.
    int Status = 0;
    json Body;  // an object, else null
    std::string Error;
    std::string Description;
};

// Text from the service shown to the user: one line, not too long.
constexpr size_t kServiceTextMax = 300;

// Gives an empty string when the JSON is not an object, or the field is missing or not a string.
std::string StringField(const json& object, const char* name) {
    if (!object.is_object()) return "";
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Accepts a JSON integer or a string that stoi can read from its start ("3600"). Anything else,
// including a string stoi rejects, gives the fallback.
int IntegerField(const json& object, const char* name, int fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(name);
    if (it == object.end()) return fallback;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_string()) {
        try {
            return std::stoi(it->get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return fallback;
}

// Posts the fields as a form body. A transport failure becomes sfUnreachable, while any HTTP
// status comes back as an answer for the caller to judge.
TServiceAnswer Ask(const std::string& url, const TFields& fields, TWait& wait) {
    THttpResponse response;
    try {
        response = HttpPostForm(url, FormText(fields), TSignIn::kRequestLimitMs, wait);
    } catch (const EHttpError& e) {
        throw ESignInError(TSignInFailure::sfUnreachable, e.what());
    }
    TServiceAnswer answer;
    answer.Status = response.Status;
    // Parsing without exceptions yields a discarded value for a non-JSON body, which is then reset
    // to null so that field lookups give empty strings.
    answer.Body = json::parse(response.Body, nullptr, false);
    if (!answer.Body.is_object()) answer.Body = json();
    answer.Error = StringField(answer.Body, "error");
    answer.Description = StringField(answer.Body, "error_description");
    // A non-200 answer always carries some error text: a 502 with an HTML page gives Error "HTTP
    // 502".
    if (answer.Status != 200 && answer.Error.empty()) answer.Error = "HTTP " + std::to_string(answer.Status);
    return answer;
}

// Service texts pass through Printable, with limits of 80 characters and kServiceTextMax, before
// they enter the user's message.
[[noreturn]] void Refuse(const std::string& error, const std::string& description) {
    std::string text = signin_texts::Refused + Printable(error, 80);
    if (!description.empty()) text += " " + Printable(description, kServiceTextMax);
    throw ESignInError(TSignInFailure::sfRefused, text);
}

std::string Withdraw(const TSignInSettings& settings, const std::string& refresh, TWait& wait);

// Base64url of the given number of random bytes: 48 bytes give 64 characters, and 24 give 32.
std::string RandomText(size_t bytes) {
    std::string raw(bytes, '\0');
    RandomBytes(raw.data(), raw.size());
    return Base64Url(raw);
}

// The PKCE S256 challenge: base64url of the SHA-256 digest of the verifier text, so 32 bytes
// become 43 characters.
std::string ChallengeOf(const std::string& verifier) {
    const auto digest = Sha256(verifier);
    return Base64Url(std::string(digest.begin(), digest.end()));
}

}  // namespace

TSignIn::TSignIn(TSignInSettings settings, TOpenBrowser openBrowser)
    : settings_(std::move(settings)), openBrowser_(std::move(openBrowser)) {}

// True only when the store holds a refresh token. A store that raises a platform error counts as
// signed out.
bool TSignIn::SignedIn() const {
    try {
        return LoadSecret(settings_.StoreName()).has_value();
    } catch (const EPlatformError&) {
        return false;  // a store not safe to read keeps nothing; StoreProblem says why
    }
}

// Reads the store only to catch its error, whose text is returned.
std::string TSignIn::StoreProblem() const {
    try {
        LoadSecret(settings_.StoreName());
    } catch (const EPlatformError& e) {
        return e.what();
    }
    return "";
}

// The access token in memory is dropped first. A withdrawal is tried only when a refresh token is
// kept and a revocation URL is set; the stored token is removed whatever that withdrawal says.
std::string TSignIn::SignOut(TWait& wait) {
    accessToken_.clear();
    const std::optional<std::string> kept = LoadSecret(settings_.StoreName());
    std::string said = signin_texts::ForgottenOnly(settings_.Mailbox, settings_.Provider);
    if (kept && !settings_.RevokeUrl.empty()) {
        const std::string host = HostOf(settings_.RevokeUrl);
        const std::string why = Withdraw(settings_, *kept, wait);
        said = why.empty() ? signin_texts::Revoked(settings_.Mailbox, host)
                           : signin_texts::NotRevoked(settings_.Mailbox, host, why);
    }
    RemoveSecret(settings_.StoreName());
    return said;
}

// The refresh token is saved before the access token is set; an empty refresh leaves the stored
// one as it is. expires_in 3600 gives 3540 s, while 30 gives 0, so that token already counts as
// expired.
void TSignIn::Keep(const std::string& access, int expiresIn, const std::string& refresh) {
    if (!refresh.empty()) SaveSecret(settings_.StoreName(), refresh);
    accessToken_ = access;
    // A minute's margin, so a token is not presented as it runs out.
    accessExpiry_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, expiresIn - 60));
}

// The settings are checked first. The browser is used unless useCode is set or no authorize URL is
// configured; when the user switches to a code from the browser step, control falls through to the
// device flow, which needs DeviceFlowOffered.
void TSignIn::SignInInteractively(TSignInPrompt& prompt, bool useCode, TWait& wait) {
    const std::string problem = settings_.Problem();
    if (!problem.empty()) throw ESignInError(TSignInFailure::sfSettings, problem);
    if (!useCode && !settings_.AuthorizeUrl.empty()) {
        bool switchToCode = false;
        SignInWithBrowser(prompt, switchToCode, wait);
        if (!switchToCode) return;
    }
    if (!settings_.DeviceFlowOffered())
        throw ESignInError(TSignInFailure::sfSettings, signin_texts::CodeNotOffered(settings_.ProviderName));
    SignInWithCode(prompt, wait);
}

namespace {

// What a token endpoint gave.
struct TTokens {
    std::string Access;
    std::string Refresh;
    // Used when the answer gives no readable expires_in.
    int ExpiresIn = 3600;
};

TTokens TokensOf(const TServiceAnswer& answer) {
    TTokens tokens;
    tokens.Access = StringField(answer.Body, "access_token");
    tokens.Refresh = StringField(answer.Body, "refresh_token");
    tokens.ExpiresIn = IntegerField(answer.Body, "expires_in", 3600);
    // Refuse throws, so the checks below always see an access token.
    if (tokens.Access.empty()) Refuse("no access token in the answer", "");
    // The access token goes into the XOAUTH2 string, the refresh token into
    // the store: a bearer token's characters only (RFC 6750 b64token) and
    // the sizes both can carry, or nothing is kept.
    const auto b64token = [](const std::string& token) {
        // Padding "=" is allowed only at the end. For a token made only of "=", find_last_not_of
        // gives npos, npos + 1 wraps to 0, and it is rejected. "ab+/c==" checks "ab+/c".
        const size_t end = token.find_last_not_of('=') + 1;
        return end > 0 && std::all_of(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("-._~+/", c) != nullptr;
               });
    };
    const auto visible = [](const std::string& token) {
        // Printable ASCII without blanks. An empty refresh token passes this check, and Keep then
        // stores nothing.
        return std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    };
    if (tokens.Access.size() > kAccessTokenMax || !b64token(tokens.Access) || tokens.Refresh.size() > kSecretMax ||
        !visible(tokens.Refresh))
        throw ESignInError(TSignInFailure::sfRefused, signin_texts::BadToken);
    return tokens;
}

// The names an ID token gives the account that signed in: its payload is
// base64url JSON. The token comes straight from the token endpoint over
// TLS, so its signature adds nothing here and is not checked.
std::vector<std::string> AccountNamesOf(const std::string& idToken) {
    // The payload is the part between the first and second dot. Without two dots, or with text
    // that is not base64url, the claims stay null and the sign-in is refused.
    const size_t first = idToken.find('.');
    const size_t second = first == std::string::npos ? first : idToken.find('.', first + 1);
    const std::optional<std::string> payload =
        second == std::string::npos ? std::nullopt : Base64UrlDecode(idToken.substr(first + 1, second - first - 1));
    const json claims = payload ? json::parse(*payload, nullptr, false) : json();
    if (!claims.is_object()) Refuse("an ID token that cannot be read", "");
    std::vector<std::string> names;
    // Claims are gathered in the order email, preferred_username, upn, and a match of any one of
    // them with the mailbox (by SameText) is enough.
    for (const char* claim : {"email", "preferred_username", "upn"})
        if (const std::string name = StringField(claims, claim); !name.empty()) names.push_back(name);
    return names;
}

// The tokens of a finished sign-in, when the account that signed in is the
// mailbox's: the browser may have been signed in to someone else's.
TTokens SignedInTokens(const TServiceAnswer& answer, const std::string& mailbox) {
    TTokens tokens = TokensOf(answer);
    // Without a refresh token the sign-in could not be renewed later, so it is refused here.
    if (tokens.Refresh.empty()) Refuse("no refresh token in the answer (is offline access in the scope?)", "");
    const std::string idToken = StringField(answer.Body, "id_token");
    // With no ID token, the account is not checked.
    if (idToken.empty()) return tokens;  // a service that names nobody
    const std::vector<std::string> names = AccountNamesOf(idToken);
    if (std::any_of(names.begin(), names.end(), [&mailbox](const std::string& name) { return SameText(name, mailbox); }))
        return tokens;
    // Only the first name found is shown, cut by Printable to 200.
    throw ESignInError(TSignInFailure::sfWrongAccount,
                       signin_texts::WrongAccount(names.empty() ? "an account without a name" : Printable(names[0], 200),
                                                  mailbox));
}

// Withdraws a refresh token, and with it the grant, at the service's
// revocation endpoint (RFC 7009); empty when that was done, else why not.
std::string Withdraw(const TSignInSettings& settings, const std::string& refresh, TWait& wait) {
    // The RFC 7009 form. Only status 200 counts as withdrawn; any other status gives the service's
    // error text, or "HTTP N". A service that cannot be reached gives that error's message.
    TFields form = {{"token", refresh}, {"token_type_hint", "refresh_token"}, {"client_id", settings.ClientId}};
    if (!settings.ClientSecret.empty()) form.emplace_back("client_secret", settings.ClientSecret);
    try {
        const TServiceAnswer answer = Ask(settings.RevokeUrl, form, wait);
        return answer.Status == 200 ? std::string() : Printable(answer.Error, 80);
    } catch (const ESignInError& e) {
        return e.what();
    }
}

// SignedInTokens; the grant of another account is withdrawn where the
// service offers that, so nothing of it stays valid anywhere.
TTokens TokensOfTheMailbox(const TSignInSettings& settings, const TServiceAnswer& answer, TWait& wait) {
    // Every ESignInError is rethrown unchanged. Only a wrong account, with a revocation URL and a
    // refresh token in the answer, first triggers a withdrawal, whose outcome is not used.
    try {
        return SignedInTokens(answer, settings.Mailbox);
    } catch (const ESignInError& e) {
        const std::string refresh = StringField(answer.Body, "refresh_token");
        if (e.Failure() == TSignInFailure::sfWrongAccount && !settings.RevokeUrl.empty() && !refresh.empty())
            Withdraw(settings, refresh, wait);
        throw;
    }
}

}  // namespace

void TSignIn::SignInWithBrowser(TSignInPrompt& prompt, bool& switchToCode, TWait& wait) {
    // The settings' Problem check in SignInInteractively is what makes the redirect parse here.
    const std::optional<TLoopbackRedirect> place = LoopbackRedirectOf(settings_.RedirectUri);
    Assert(place.has_value(), "SignInWithBrowser: the settings' problem was not checked");
    TLoopbackListener listener;
    // The listener opens first, because its port goes into the redirect address sent to the
    // service.
    listener.Open();
    // Closes the listener on every exit: success, a throw, or a switch to the code.
    TScopeGuard closeListener([&listener] { listener.Close(); });

    TBrowserSignIn road;
    // Each sign-in gets a fresh verifier and state; both go with road to the completion step.
    road.Verifier = RandomText(48);  // 64 characters
    road.State = RandomText(24);
    road.Redirect = place->WithPort(listener.Port());
    TFields query = {{"response_type", "code"},
                     {"client_id", settings_.ClientId},
                     {"redirect_uri", road.Redirect},
                     {"scope", settings_.Scope},
                     {"state", road.State},
                     {"code_challenge", ChallengeOf(road.Verifier)},
                     {"code_challenge_method", "S256"},
                     {"login_hint", settings_.Mailbox}};
    // Google gives a refresh token only when asked for offline access.
    if (settings_.Provider == TSignInProvider::spGoogle) {
        query.emplace_back("access_type", "offline");
        query.emplace_back("prompt", "consent");
    }
    // The authorize URL may already carry a query, so the form is joined with "&" in that case.
    const std::string separator = settings_.AuthorizeUrl.find('?') == std::string::npos ? "?" : "&";
    const std::string url = settings_.AuthorizeUrl + separator + FormText(query);

    Status(signin_texts::WaitingForBrowser);
    prompt.ShowBrowserStep(signin_texts::SignInTo(settings_.Mailbox), url, settings_.DeviceFlowOffered(), wait);
    // The result of opening the browser is not used, because the prompt has already shown the URL.
    if (openBrowser_) openBrowser_(url);

    // Answers that do not fit this sign-in are turned away; the wait goes on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    for (;;) {
        // Clamped at 0, so that after the deadline the listener gets a zero limit rather than a
        // negative one.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const std::optional<std::string> target = listener.WaitForRequest(
            place->RequestPath(), static_cast<int>(std::max<int64_t>(0, left.count())), wait,
            [&prompt] { return prompt.CodeChosen(); });
        if (prompt.CodeChosen()) {
            switchToCode = true;
            return;
        }
        // No request within the time left is taken as the wait running out.
        if (!target) throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::TimedOut);
        const size_t mark = target->find('?');
        // The target is the request's path and query. A missing or different state gets the stray
        // page, and the loop goes on waiting until the same deadline.
        const auto fields = ParseQuery(mark == std::string::npos ? "" : target->substr(mark + 1));
        const auto state = fields.find("state");
        if (state == fields.end() || state->second != road.State) {
            listener.Answer(signin_texts::StrayPage);
            continue;
        }
        // Whatever ends the sign-in now, the browser's tab is told.
        try {
            CompleteBrowserSignIn(road, fields, wait);
        } catch (...) {
            listener.Answer(signin_texts::FailedPage);
            throw;
        }
        // The done page is sent only after the tokens have been checked and kept.
        listener.Answer(signin_texts::DonePage);
        return;
    }
}

void TSignIn::CompleteBrowserSignIn(const TBrowserSignIn& road, const std::map<std::string, std::string>& fields,
                                    TWait& wait) {
    auto field = [&fields](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    // access_denied means the user declined. Any other error is the service's refusal, with its
    // description.
    if (!field("error").empty()) {
        if (field("error") == "access_denied") throw ESignInError(TSignInFailure::sfRefused, signin_texts::Declined);
        Refuse(field("error"), field("error_description"));
    }
    const std::string code = field("code");
    if (code.empty()) Refuse("no code in the browser's answer", "");
    Status(signin_texts::Completing);
    // The same redirect and verifier as the authorize request; the service checks the verifier
    // against the challenge sent then. A client secret is added only when configured.
    TFields form = {{"grant_type", "authorization_code"},
                    {"code", code},
                    {"redirect_uri", road.Redirect},
                    {"client_id", settings_.ClientId},
                    {"code_verifier", road.Verifier}};
    if (!settings_.ClientSecret.empty()) form.emplace_back("client_secret", settings_.ClientSecret);
    const TServiceAnswer answer = Ask(settings_.TokenUrl, form, wait);
    if (answer.Status != 200) Refuse(answer.Error, answer.Description);
    // The account is checked before Keep, so a wrong account leaves nothing stored.
    const TTokens tokens = TokensOfTheMailbox(settings_, answer, wait);
    Keep(tokens.Access, tokens.ExpiresIn, tokens.Refresh);
}

void TSignIn::SignInWithCode(TSignInPrompt& prompt, TWait& wait) {
    Status(signin_texts::AskingForCode);
    // The device flow's first request; its answer gives the device code for polling and the user
    // code to show.
    const TServiceAnswer start =
        Ask(settings_.DeviceUrl, {{"client_id", settings_.ClientId}, {"scope", settings_.Scope}}, wait);
    if (start.Status != 200) Refuse(start.Error, start.Description);
    const std::string deviceCode = StringField(start.Body, "device_code");
    const std::string userCode = StringField(start.Body, "user_code");
    // Accepts "verification_uri", or else "verification_url".
    std::string page = StringField(start.Body, "verification_uri");
    if (page.empty()) page = StringField(start.Body, "verification_url");
    if (deviceCode.empty() || userCode.empty() || page.empty()) Refuse("an incomplete answer to the code request", "");
    // Interval is 1 to 60 s (default 5), and lifetime is 1 to 3600 s (default 900). So an interval
    // of 0 polls every 1000 ms, and expires_in 7200 is held to 3600000 ms.
    int intervalMs = std::clamp(IntegerField(start.Body, "interval", 5), 1, 60) * 1000;
    const int lifetimeMs = std::clamp(IntegerField(start.Body, "expires_in", 900), 1, 3600) * 1000;

    Status(signin_texts::WaitingForCode);
    const std::string shownPage = Printable(page, kServiceTextMax);
    const std::string shownCode = Printable(userCode, 40);
    prompt.ShowCode("To sign in, open " + shownPage + " and enter the code " + shownCode, shownPage, shownCode, wait);
    // The code's own life may end before the program's wait does.
    const bool codeEndsFirst = lifetimeMs < kWaitLimitMs;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(codeEndsFirst ? lifetimeMs : kWaitLimitMs);
    for (;;) {
        // Pauses before every request, including the first, so the server's interval is kept from
        // the start.
        wait.Pause(intervalMs);
        if (std::chrono::steady_clock::now() >= deadline) {
            if (codeEndsFirst) throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::CodeExpired);
            throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::TimedOut);
        }
        TFields form = {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                        {"device_code", deviceCode},
                        {"client_id", settings_.ClientId}};
        if (!settings_.ClientSecret.empty()) form.emplace_back("client_secret", settings_.ClientSecret);
        const TServiceAnswer answer = Ask(settings_.TokenUrl, form, wait);
        // The same account check and Keep as the browser path.
        if (answer.Status == 200) {
            const TTokens tokens = TokensOfTheMailbox(settings_, answer, wait);
            Keep(tokens.Access, tokens.ExpiresIn, tokens.Refresh);
            return;
        }
        // authorization_pending just polls again. slow_down adds 5 s for the rest of the wait:
        // 5000, then 10000 ms.
        if (answer.Error == "authorization_pending") continue;
        if (answer.Error == "slow_down") {
            intervalMs += 5000;
            continue;
        }
        if (answer.Error == "access_denied" || answer.Error == "authorization_declined")
            throw ESignInError(TSignInFailure::sfRefused, signin_texts::Declined);
        // The service's own word that the code has run out.
        if (answer.Error == "expired_token") throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::CodeExpired);
        Refuse(answer.Error, answer.Description);
    }
}

std::string TSignIn::AccessToken(bool renew, TWait& wait) {
    // The token in memory is used only when no renewal is forced and it has not reached the expiry
    // Keep set.
    if (!renew && !accessToken_.empty() && std::chrono::steady_clock::now() < accessExpiry_) return accessToken_;
    // Cleared first, so a failed renewal leaves no old token to hand out.
    accessToken_.clear();
    // Another run of the program may be renewing the same sign-in: under the
    // store's lock, the token read is the one it saved, not the one it voided.
    const TSecretLock lock(settings_.StoreName(), wait);
    const std::optional<std::string> kept = LoadSecret(settings_.StoreName());
    if (!kept) throw ESignInError(TSignInFailure::sfNeeded, signin_texts::NotSignedIn(settings_.Mailbox));
    Status(signin_texts::Renewing(settings_.Mailbox));
    TFields form = {{"grant_type", "refresh_token"}, {"refresh_token", *kept}, {"client_id", settings_.ClientId}};
    if (!settings_.ClientSecret.empty()) form.emplace_back("client_secret", settings_.ClientSecret);
    const TServiceAnswer answer = Ask(settings_.TokenUrl, form, wait);
    if (answer.Status != 200) {
        // invalid_grant, or a bare 400 or 401 as some servers send for a
        // withdrawn or already rotated token: this sign-in is over. Another
        // run may have rotated it meanwhile; its newer token is left alone.
        const bool bare = answer.Body.is_null() && (answer.Status == 400 || answer.Status == 401);
        if (answer.Error == "invalid_grant" || bare) {
            // Removed only if the store still holds the token that was sent; a newer one saved by
            // another run meanwhile stays.
            if (LoadSecret(settings_.StoreName()) == kept) RemoveSecret(settings_.StoreName());
            throw ESignInError(TSignInFailure::sfNeeded, signin_texts::NoLongerValid(settings_.Mailbox));
        }
        Refuse(answer.Error, answer.Description);
    }
    // A renewal checks the tokens' form but not the account.
    const TTokens tokens = TokensOf(answer);
    // A rotated refresh token replaces the old one at once: the old one may
    // already be void.
    Keep(tokens.Access, tokens.ExpiresIn, tokens.Refresh != *kept ? tokens.Refresh : std::string());
    return accessToken_;
}

}  // namespace tavzip
