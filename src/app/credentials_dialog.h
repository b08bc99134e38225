// The mail authentication dialog, as the mail command sees it.
//
// The dialog ("Mail Authentication") asks for a user name and a password;
// its OK button is enabled exactly when both fields hold at least one
// character (blanks count). A window implements it with widgets and
// TAuthenticateRules; the command-line program with a terminal prompt.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tavzip {

class TCredentialsDialog {
public:
    virtual ~TCredentialsDialog() = default;
    // Shows the dialog modally. True when the user confirmed with OK; only
    // then are user and password written. Closing by the frame is Cancel.
    virtual bool GetCredentials(std::string& user, std::string& password) = 0;
};

// Makes a new dialog for one send (both fields empty, OK disabled).
using TCredentialsDialogFactory = std::function<std::unique_ptr<TCredentialsDialog>()>;

// The dialog's rules, free of any toolkit.
struct TAuthenticateRules {
    static constexpr const char* Caption = "Mail Authentication";
    static constexpr const char* UserLabel = "Username: ";
    static constexpr const char* PasswordLabel = "Password: ";
    static constexpr const char* UserHint = "Enter username";
    static constexpr const char* PasswordHint = "Enter password";
    // ledUserChange: whether btnOK is enabled for the two fields' texts.
    static bool OkEnabled(const std::string& user, const std::string& password) {
        return !user.empty() && !password.empty();
    }
};

}  // namespace tavzip
