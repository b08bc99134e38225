// Build-time client registrations come in as compile definitions of this
// library, empty unless the maker sets them on the cmake command line.

#include "signin/signin_settings.h"

#include <cctype>

#include "mail/mailbox.h"
#include "platform/http_client.h"

#ifndef TAVZIP_MICROSOFT_CLIENT_ID
// Each build-time registration is empty unless it is defined. An empty client ID must then come
// from the ClientId key, and Problem reports it as missing otherwise.
#define TAVZIP_MICROSOFT_CLIENT_ID ""
#endif
#ifndef TAVZIP_GOOGLE_CLIENT_ID
#define TAVZIP_GOOGLE_CLIENT_ID ""
#endif
#ifndef TAVZIP_GOOGLE_CLIENT_SECRET
#define TAVZIP_GOOGLE_CLIENT_SECRET ""
#endif

namespace tavzip {

namespace {

// Each byte is cast to unsigned char before tolower, so bytes above 0x7F never reach it as
// negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// why is appended just before the final period, so it is either empty or starts with a space. For
// example, Missing("TokenUrl") gives "Sign-in needs the key TokenUrl in section [SignIn] of
// TAVZip.ini."
std::string Missing(const std::string& key, const std::string& why = "") {
    return "Sign-in needs the key " + key + " in section [SignIn] of " + kSignInFileName + why + ".";
}

}  // namespace

TSignInSettings ReadSignInSettings(const TIniFile& ini, const std::string& defaultMailbox) {
    // A key whose value is empty once its ini comment is stripped counts as absent, so "Tenant="
    // keeps the preset.
    auto read = [&ini](const char* key, const std::string& fallback = "") {
        const std::string value = WithoutIniComment(ini.ReadString(kSignInSection, key, ""));
        return value.empty() ? fallback : value;
    };
    TSignInSettings s;
    s.ProviderName = Lower(read("Provider"));
    // Without a provider, the settings mean password login. Provider stays spNone and every other
    // field stays empty, which is what Active and Problem test.
    if (s.ProviderName.empty()) return s;
    // The name is matched after lower-casing, so "Google" selects spGoogle. Any other name becomes
    // spUnknown and is kept for Problem's message.
    if (s.ProviderName == "microsoft") s.Provider = TSignInProvider::spMicrosoft;
    else if (s.ProviderName == "google") s.Provider = TSignInProvider::spGoogle;
    else if (s.ProviderName == "custom") s.Provider = TSignInProvider::spCustom;
    else s.Provider = TSignInProvider::spUnknown;

    s.Tenant = read("Tenant", "organizations");
    s.Mailbox = read("Mailbox", defaultMailbox);
    std::string clientId, clientSecret, authorize, token, device, revoke, scope, redirect = "http://127.0.0.1";
    if (s.Provider == TSignInProvider::spMicrosoft) {
        const std::string base = "https://login.microsoftonline.com/" + s.Tenant + "/oauth2/v2.0/";
        clientId = TAVZIP_MICROSOFT_CLIENT_ID;
        authorize = base + "authorize";
        token = base + "token";
        device = base + "devicecode";
        // The OpenID scopes have the ID token name who signed in.
        scope = "openid email profile https://outlook.office.com/SMTP.Send offline_access";
        redirect = "http://localhost";
    } else if (s.Provider == TSignInProvider::spGoogle) {
        // Google gets no device address, and DeviceFlowOffered refuses Google even if DeviceUrl is
        // set.
        clientId = TAVZIP_GOOGLE_CLIENT_ID;
        clientSecret = TAVZIP_GOOGLE_CLIENT_SECRET;
        authorize = "https://accounts.google.com/o/oauth2/v2/auth";
        token = "https://oauth2.googleapis.com/token";
        revoke = "https://oauth2.googleapis.com/revoke";
        scope = "openid email https://mail.google.com/";
    }
    // A nonempty key replaces its preset. An empty or missing key leaves the preset in place.
    s.ClientId = read("ClientId", clientId);
    s.ClientSecret = read("ClientSecret", clientSecret);
    s.AuthorizeUrl = read("AuthorizeUrl", authorize);
    s.TokenUrl = read("TokenUrl", token);
    s.DeviceUrl = read("DeviceUrl", device);
    s.RevokeUrl = read("RevokeUrl", revoke);
    s.Scope = read("Scope", scope);
    s.RedirectUri = read("RedirectUri", redirect);
    return s;
}

// The checks run in a fixed order and return the first failure only, so a file with several faults
// reports one at a time.
std::string TSignInSettings::Problem() const {
    if (Provider == TSignInProvider::spNone) return "";
    if (Provider == TSignInProvider::spUnknown)
        return "The key Provider in section [SignIn] of " + std::string(kSignInFileName) + " is \"" + ProviderName +
               "\"; it must be microsoft, google or custom.";
    if (ClientId.empty()) return Missing("ClientId", " (no client ID for " + ProviderName + " was built into this program)");
    if (Provider == TSignInProvider::spGoogle && ClientSecret.empty())
        return Missing("ClientSecret", " (Google requires the client secret of the program's registration)");
    if (TokenUrl.empty()) return Missing("TokenUrl");
    // Either flow is enough. AuthorizeUrl is reported missing only when DeviceUrl is empty as
    // well.
    if (AuthorizeUrl.empty() && DeviceUrl.empty()) return Missing("AuthorizeUrl");
    if (Mailbox.empty()) return Missing("Mailbox", " (PELEDIT.INI names no From address either)");
    // The mailbox goes into the mail server's login string: nothing but an address.
    if (!IsPlainMailbox(Mailbox))
        return "The key Mailbox in section [SignIn] of " + std::string(kSignInFileName) +
               " must be a plain mail address like office@school.example.";
    // Codes and tokens go to these addresses, the browser to the first.
    for (const auto& [key, url] : {std::pair<const char*, const std::string&>{"AuthorizeUrl", AuthorizeUrl},
                                   {"TokenUrl", TokenUrl}, {"DeviceUrl", DeviceUrl}, {"RevokeUrl", RevokeUrl}})
        if (!url.empty() && !SecretsMayGoTo(url))
            return "The key " + std::string(key) + " in section [SignIn] of " + kSignInFileName +
                   " must be an https address (plain http only to this computer).";
    if (!LoopbackRedirectOf(RedirectUri))
        return "The key RedirectUri in section [SignIn] of " + std::string(kSignInFileName) +
               " must be an address on this computer: http://127.0.0.1 or http://localhost, a port and a path "
               "may follow.";
    return "";
}

// A scheme other than http, compared case-insensitively, is refused. The authority runs up to the
// first "/" after the scheme.
std::optional<TLoopbackRedirect> LoopbackRedirectOf(const std::string& uri) {
    const std::string scheme = "http://";
    if (Lower(uri.substr(0, scheme.size())) != scheme) return std::nullopt;
    const size_t pathStart = uri.find('/', scheme.size());
    std::string authority = uri.substr(scheme.size(), pathStart - scheme.size());
    TLoopbackRedirect redirect;
    redirect.Path = pathStart == std::string::npos ? "" : uri.substr(pathStart);
    // Only the port's form is checked, one to five digits. It is then dropped, because WithPort
    // always puts in the listener's port.
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        authority.resize(colon);
    }
    redirect.Host = Lower(authority);
    // The host is compared after lower-casing, so "LOCALHOST" passes and is stored as "localhost".
    if (redirect.Host != "127.0.0.1" && redirect.Host != "localhost") return std::nullopt;
    // The path reaches the browser's request line: printable, no query or fragment.
    for (const char c : redirect.Path)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '?' || c == '#') return std::nullopt;
    return redirect;
}

}  // namespace tavzip
