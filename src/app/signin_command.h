// The sign-in and sign-out commands, and the program's token sources.
//
// The settings come from TAVZip.ini next to the program; the mailbox
// defaults to the sender of the mail settings. One TSignIn per mailbox lives
// as long as its owner (the window, or the command line's one command): it
// is the token source every send asks, so an access token still fresh is
// used again instead of renewing the sign-in for each mail.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/command_context.h"
#include "app/shell.h"
#include "signin/signin.h"

namespace tavzip {

namespace signin_texts {
std::string NotSetUp();
std::string SignedIn(const std::string& mailbox);
}  // namespace signin_texts

// The sign-in settings of TAVZip.ini in the installation's program folder.
TSignInSettings InstallationSignInSettings(const TInstallation& installation);

class TSignInSources {
public:
    // shell opens the sign-in page in the browser; null: none opens.
    explicit TSignInSources(TShell* shell) : shell_(shell) {}
    // The one token source for the mailbox of settings, made anew when the
    // settings changed since; what it is doing goes to status, painted at
    // once through view.
    TSignIn& For(const TSignInSettings& settings, TCommandStatus& status, TMainWindowView& view);

private:
    TShell* shell_;
    std::map<std::string, std::unique_ptr<TSignIn>> signIns_;  // by the name the sign-in is kept under
};

// Signs in for the mailbox of the installation's sign-in settings through
// the prompt createPrompt makes (useCode: with a code typed on another
// device), and says so.
TCommandResult SignIn(const TCommandContext& context, TSignInSources& sources,
                      const TSignInPromptFactory& createPrompt, bool useCode);
// Forgets the kept sign-in (withdrawing it where the service offers that)
// and says what was done.
TCommandResult SignOut(const TCommandContext& context, TSignInSources& sources);

}  // namespace tavzip
