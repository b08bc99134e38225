#include "signin/signin.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/loopback_listener.h"
#include "platform/random_bytes.h"
#include "platform/scope_guard.h"
#include "platform/secret_store.h"
#include "platform/text.h"
#include "signin/form_text.h"
#include "signin/sha256.h"

namespace tavzip {

namespace signin_texts {
std::string SignInTo(const std::string& mailbox) { return "Sign in to " + mailbox + " in your browser"; }
std::string NotSignedIn(const std::string& mailbox) { return "Not signed in as " + mailbox + "."; }
std::string WrongAccount(const std::string& account, const std::string& mailbox) {
    return "You signed in as " + account + ", but " + kSignInFileName + " names " + mailbox +
           " as the mailbox. Sign in as " + mailbox + ", or, if " + account + " is the mailbox, write Mailbox=" +
           account + ".";
}
std::string NoLongerValid(const std::string& mailbox) {
    return "The sign-in as " + mailbox + " is no longer valid (expired or withdrawn); sign in again.";
}
}  // namespace signin_texts

namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;
using json = nlohmann::json;

constexpr int kPollSliceMs = 100;

// A token endpoint's or device endpoint's answer, read as JSON.
struct TServiceAnswer {
    int Status = 0;
    json Body;  // an object, else null
    std::string Error;
    std::string Description;
};

// Text from the service shown to the user: one line, printable, not too long.
std::string Printable(const std::string& text, size_t limit = 300) {
    std::string out;
    for (char c : text) {
        if (out.size() >= limit) break;
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
    return out;
}

std::string StringField(const json& object, const char* name) {
    if (!object.is_object()) return "";
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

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

TServiceAnswer Ask(const std::string& url, const TFields& fields) {
    THttpResponse response;
    try {
        response = HttpPostForm(url, FormText(fields), TSignIn::kRequestLimitMs);
    } catch (const EHttpError& e) {
        throw ESignInError(TSignInFailure::sfUnreachable, e.what());
    }
    TServiceAnswer answer;
    answer.Status = response.Status;
    answer.Body = json::parse(response.Body, nullptr, false);
    if (!answer.Body.is_object()) answer.Body = json();
    answer.Error = StringField(answer.Body, "error");
    answer.Description = StringField(answer.Body, "error_description");
    if (answer.Status != 200 && answer.Error.empty()) answer.Error = "HTTP " + std::to_string(answer.Status);
    return answer;
}

[[noreturn]] void Refuse(const std::string& error, const std::string& description) {
    std::string text = signin_texts::Refused + Printable(error, 80);
    if (!description.empty()) text += " " + Printable(description);
    throw ESignInError(TSignInFailure::sfRefused, text);
}

std::string RandomText(size_t bytes) {
    std::string raw(bytes, '\0');
    RandomBytes(raw.data(), raw.size());
    return Base64Url(raw);
}

std::string ChallengeOf(const std::string& verifier) {
    const auto digest = Sha256(verifier);
    return Base64Url(std::string(digest.begin(), digest.end()));
}

}  // namespace

TSignIn::TSignIn(TSignInSettings settings, TOpenBrowser openBrowser)
    : settings_(std::move(settings)), openBrowser_(std::move(openBrowser)) {}

bool TSignIn::SignedIn() const { return LoadSecret(settings_.StoreName()).has_value(); }

void TSignIn::SignOut() {
    accessToken_.clear();
    RemoveSecret(settings_.StoreName());
}

void TSignIn::Keep(const std::string& access, int expiresIn, const std::string& refresh) {
    if (!refresh.empty()) SaveSecret(settings_.StoreName(), refresh);
    accessToken_ = access;
    // A minute's margin, so a token is not presented as it runs out.
    accessExpiry_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, expiresIn - 60));
}

void TSignIn::SignInInteractively(TSignInPrompt& prompt, bool useCode) {
    const std::string problem = settings_.Problem();
    if (!problem.empty()) throw ESignInError(TSignInFailure::sfRefused, problem);
    if (!useCode && !settings_.AuthorizeUrl.empty()) {
        bool switchToCode = false;
        SignInWithBrowser(prompt, switchToCode);
        if (!switchToCode) return;
    }
    if (!settings_.DeviceFlowOffered())
        throw ESignInError(TSignInFailure::sfRefused,
                           "Sign-in with a code is not offered for " + settings_.ProviderName + "; sign in in the browser.");
    SignInWithCode(prompt);
}

namespace {

// What a token endpoint gave.
struct TTokens {
    std::string Access;
    std::string Refresh;
    int ExpiresIn = 3600;
};

TTokens TokensOf(const TServiceAnswer& answer) {
    TTokens tokens;
    tokens.Access = StringField(answer.Body, "access_token");
    tokens.Refresh = StringField(answer.Body, "refresh_token");
    tokens.ExpiresIn = IntegerField(answer.Body, "expires_in", 3600);
    if (tokens.Access.empty()) Refuse("no access token in the answer", "");
    return tokens;
}

// The names an ID token gives the account that signed in: its payload is
// base64url JSON. The token comes straight from the token endpoint over
// TLS, so its signature adds nothing here and is not checked.
std::vector<std::string> AccountNamesOf(const std::string& idToken) {
    const size_t first = idToken.find('.');
    const size_t second = first == std::string::npos ? first : idToken.find('.', first + 1);
    const std::optional<std::string> payload =
        second == std::string::npos ? std::nullopt : Base64UrlDecode(idToken.substr(first + 1, second - first - 1));
    const json claims = payload ? json::parse(*payload, nullptr, false) : json();
    if (!claims.is_object()) Refuse("an ID token that cannot be read", "");
    std::vector<std::string> names;
    for (const char* claim : {"email", "preferred_username", "upn"})
        if (const std::string name = StringField(claims, claim); !name.empty()) names.push_back(name);
    return names;
}

// The tokens of a finished sign-in, when the account that signed in is the
// mailbox's: the browser may have been signed in to someone else's.
TTokens SignedInTokens(const TServiceAnswer& answer, const std::string& mailbox) {
    TTokens tokens = TokensOf(answer);
    if (tokens.Refresh.empty()) Refuse("no refresh token in the answer (is offline access in the scope?)", "");
    const std::string idToken = StringField(answer.Body, "id_token");
    if (idToken.empty()) return tokens;  // a service that names nobody
    const std::vector<std::string> names = AccountNamesOf(idToken);
    if (std::any_of(names.begin(), names.end(), [&mailbox](const std::string& name) { return SameText(name, mailbox); }))
        return tokens;
    throw ESignInError(TSignInFailure::sfWrongAccount,
                       signin_texts::WrongAccount(names.empty() ? "an account without a name" : Printable(names[0], 200),
                                                  mailbox));
}

}  // namespace

void TSignIn::SignInWithBrowser(TSignInPrompt& prompt, bool& switchToCode) {
    const std::optional<TLoopbackRedirect> place = LoopbackRedirectOf(settings_.RedirectUri);
    Assert(place.has_value(), "SignInWithBrowser: the settings' problem was not checked");
    TLoopbackListener listener;
    listener.Open();
    TScopeGuard closeListener([&listener] { listener.Close(); });

    TBrowserSignIn road;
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
    const std::string separator = settings_.AuthorizeUrl.find('?') == std::string::npos ? "?" : "&";
    const std::string url = settings_.AuthorizeUrl + separator + FormText(query);

    Status("Waiting for sign-in in the browser");
    prompt.ShowBrowserStep(signin_texts::SignInTo(settings_.Mailbox), url, settings_.DeviceFlowOffered());
    if (openBrowser_) openBrowser_(url);

    bool cancelled = false;
    const std::optional<std::string> target =
        listener.WaitForRequest(place->RequestPath(), kWaitLimitMs, [&prompt, &cancelled, &switchToCode] {
            const TSignInWait wait = prompt.Poll();
            if (wait == TSignInWait::swCancel) cancelled = true;
            if (wait == TSignInWait::swUseCode) switchToCode = true;
            return wait == TSignInWait::swContinue;
        });
    if (switchToCode) return;
    if (cancelled) throw ESignInError(TSignInFailure::sfCancelled, signin_texts::Cancelled);
    if (!target) throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::TimedOut);

    // Whatever ends the sign-in now, the browser's tab is told.
    try {
        const size_t mark = target->find('?');
        CompleteBrowserSignIn(road, ParseQuery(mark == std::string::npos ? "" : target->substr(mark + 1)));
    } catch (...) {
        listener.Answer(signin_texts::FailedPage);
        throw;
    }
    listener.Answer(signin_texts::DonePage);
}

void TSignIn::CompleteBrowserSignIn(const TBrowserSignIn& road, const std::map<std::string, std::string>& fields) {
    auto field = [&fields](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    if (field("state") != road.State) throw ESignInError(TSignInFailure::sfMismatch, signin_texts::Mismatch);
    if (!field("error").empty()) {
        if (field("error") == "access_denied") throw ESignInError(TSignInFailure::sfRefused, signin_texts::Declined);
        Refuse(field("error"), field("error_description"));
    }
    const std::string code = field("code");
    if (code.empty()) Refuse("no code in the browser's answer", "");
    Status("Completing the sign-in");
    TFields form = {{"grant_type", "authorization_code"},
                    {"code", code},
                    {"redirect_uri", road.Redirect},
                    {"client_id", settings_.ClientId},
                    {"code_verifier", road.Verifier}};
    if (!settings_.ClientSecret.empty()) form.emplace_back("client_secret", settings_.ClientSecret);
    const TServiceAnswer answer = Ask(settings_.TokenUrl, form);
    if (answer.Status != 200) Refuse(answer.Error, answer.Description);
    const TTokens tokens = SignedInTokens(answer, settings_.Mailbox);
    Keep(tokens.Access, tokens.ExpiresIn, tokens.Refresh);
}

void TSignIn::SignInWithCode(TSignInPrompt& prompt) {
    Status("Asking for a sign-in code");
    const TServiceAnswer start = Ask(settings_.DeviceUrl, {{"client_id", settings_.ClientId}, {"scope", settings_.Scope}});
    if (start.Status != 200) Refuse(start.Error, start.Description);
    const std::string deviceCode = StringField(start.Body, "device_code");
    const std::string userCode = StringField(start.Body, "user_code");
    std::string page = StringField(start.Body, "verification_uri");
    if (page.empty()) page = StringField(start.Body, "verification_url");
    if (deviceCode.empty() || userCode.empty() || page.empty()) Refuse("an incomplete answer to the code request", "");
    int intervalMs = std::clamp(IntegerField(start.Body, "interval", 5), 1, 60) * 1000;
    const int lifetimeMs = std::clamp(IntegerField(start.Body, "expires_in", 900), 1, 3600) * 1000;

    Status("Waiting for the code to be entered");
    prompt.ShowCode("To sign in, open " + Printable(page) + " and enter the code " + Printable(userCode, 40));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::min(lifetimeMs, kWaitLimitMs));
    for (;;) {
        // Wait one interval, asking the prompt all the while.
        for (int waited = 0; waited < intervalMs; waited += kPollSliceMs) {
            if (prompt.Poll() == TSignInWait::swCancel)
                throw ESignInError(TSignInFailure::sfCancelled, signin_texts::Cancelled);
            SleepMilliseconds(kPollSliceMs);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::TimedOut);
        TFields form = {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                        {"device_code", deviceCode},
                        {"client_id", settings_.ClientId}};
        if (!settings_.ClientSecret.empty()) form.emplace_back("client_secret", settings_.ClientSecret);
        const TServiceAnswer answer = Ask(settings_.TokenUrl, form);
        if (answer.Status == 200) {
            const TTokens tokens = SignedInTokens(answer, settings_.Mailbox);
            Keep(tokens.Access, tokens.ExpiresIn, tokens.Refresh);
            return;
        }
        if (answer.Error == "authorization_pending") continue;
        if (answer.Error == "slow_down") {
            intervalMs += 5000;
            continue;
        }
        if (answer.Error == "access_denied" || answer.Error == "authorization_declined")
            throw ESignInError(TSignInFailure::sfRefused, signin_texts::Declined);
        if (answer.Error == "expired_token") throw ESignInError(TSignInFailure::sfTimedOut, signin_texts::CodeExpired);
        Refuse(answer.Error, answer.Description);
    }
}

std::string TSignIn::AccessToken(bool renew) {
    if (!renew && !accessToken_.empty() && std::chrono::steady_clock::now() < accessExpiry_) return accessToken_;
    accessToken_.clear();
    const std::optional<std::string> kept = LoadSecret(settings_.StoreName());
    if (!kept) throw ESignInError(TSignInFailure::sfNeeded, signin_texts::NotSignedIn(settings_.Mailbox));
    Status("Renewing the sign-in as " + settings_.Mailbox);
    TFields form = {{"grant_type", "refresh_token"}, {"refresh_token", *kept}, {"client_id", settings_.ClientId}};
    if (!settings_.ClientSecret.empty()) form.emplace_back("client_secret", settings_.ClientSecret);
    const TServiceAnswer answer = Ask(settings_.TokenUrl, form);
    if (answer.Status != 200) {
        if (answer.Error == "invalid_grant") {
            RemoveSecret(settings_.StoreName());
            throw ESignInError(TSignInFailure::sfNeeded, signin_texts::NoLongerValid(settings_.Mailbox));
        }
        Refuse(answer.Error, answer.Description);
    }
    const TTokens tokens = TokensOf(answer);
    // A rotated refresh token replaces the old one at once: the old one may
    // already be void.
    Keep(tokens.Access, tokens.ExpiresIn, tokens.Refresh != *kept ? tokens.Refresh : std::string());
    return accessToken_;
}

}  // namespace tavzip
