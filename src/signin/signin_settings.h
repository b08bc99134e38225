// The sign-in settings: section [SignIn] of the program's own settings file
// TAVZip.ini, next to the program (the installation's PELEDIT.INI is only
// ever read).
//
//   [SignIn]
//   Provider=microsoft        ; microsoft, google or custom; empty: password login
//   ClientId=...              ; the program's registration with the provider
//   ClientSecret=...          ; Google's installed-app secret (not a secret there)
//   Tenant=organizations      ; Microsoft's directory
//   Mailbox=office@school.example   ; default: From of PELEDIT.INI
//   AuthorizeUrl=, TokenUrl=, DeviceUrl=, RevokeUrl=, Scope=   ; the presets', replaceable
//   RedirectUri=http://127.0.0.1   ; the registered return address, see below
//
// The presets fill the addresses and the scope for Microsoft 365 and Google
// Workspace; client IDs may be built into the program and then need no key.
//
// The browser's return address is the one the provider checks against the
// program's registration: Microsoft's portal registers http://localhost and
// ignores the port but not the path, so the callback comes to the root;
// Google and loopback-minded servers take 127.0.0.1 on any port. The port
// in RedirectUri is always replaced by the listener's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/ini_file.h"

namespace tavzip {

inline constexpr const char* kSignInFileName = "TAVZip.ini";
inline constexpr const char* kSignInSection = "SignIn";

enum class TSignInProvider { spNone, spMicrosoft, spGoogle, spCustom, spUnknown };

struct TSignInSettings {
    TSignInProvider Provider = TSignInProvider::spNone;
    std::string ProviderName;  // as written, lower case: "microsoft", "google", "custom"
    std::string ClientId;
    std::string ClientSecret;
    std::string Tenant;
    std::string Mailbox;
    std::string AuthorizeUrl;
    std::string TokenUrl;
    std::string DeviceUrl;
    std::string RevokeUrl;
    std::string Scope;
    std::string RedirectUri;

    bool operator==(const TSignInSettings&) const = default;
    // A provider is set: Send signs in instead of asking for a password.
    bool Active() const { return Provider != TSignInProvider::spNone; }
    // The device flow may be used (Google does not allow it for mail).
    bool DeviceFlowOffered() const { return !DeviceUrl.empty() && Provider != TSignInProvider::spGoogle; }
    // Empty when the settings can be used; else the sentence that says which
    // key is missing or wrong.
    std::string Problem() const;
    // The name the refresh token is kept under.
    std::string StoreName() const { return ProviderName + "-" + Mailbox; }
};

// The browser's return address, taken apart: http://HOST[:PORT][PATH], HOST
// 127.0.0.1 or localhost (the listener is there), PATH empty or from "/".
struct TLoopbackRedirect {
    std::string Host;
    std::string Path;
    // The address sent, with the listener's port.
    std::string WithPort(uint16_t port) const { return "http://" + Host + ":" + std::to_string(port) + Path; }
    // The path the browser asks for.
    std::string RequestPath() const { return Path.empty() ? "/" : Path; }
};
// Empty when uri is not such an address.
std::optional<TLoopbackRedirect> LoopbackRedirectOf(const std::string& uri);

// Reads [SignIn] of ini; defaultMailbox stands in for a missing Mailbox.
TSignInSettings ReadSignInSettings(const TIniFile& ini, const std::string& defaultMailbox);

}  // namespace tavzip
