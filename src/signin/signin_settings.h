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
//   AuthorizeUrl=, TokenUrl=, DeviceUrl=, Scope=   ; the presets', replaceable
//
// The presets fill the addresses and the scope for Microsoft 365 and Google
// Workspace; client IDs may be built into the program and then need no key.
#pragma once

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
    std::string Scope;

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

// Reads [SignIn] of ini; defaultMailbox stands in for a missing Mailbox.
TSignInSettings ReadSignInSettings(const TIniFile& ini, const std::string& defaultMailbox);

}  // namespace tavzip
