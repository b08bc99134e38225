// The sign-in road of the mail command and the sign-in commands: the
// settings come from TAVZip.ini next to the program, the token of the
// signed-in mailbox replaces the password, and the window may sign in on
// the spot when no sign-in is kept or the kept one has gone stale.

#include "app/main_window.h"
#include "platform/secret_store.h"

namespace tavzip {

TSignInSettings TfrmMain::SignInSettings() const {
    return ReadSignInSettings(TIniFile(ExeFolder + kSignInFileName), MailFrom);
}

std::string TfrmMain::SignedInToken(TSignIn& signIn) {
    const std::string problem = signIn.Settings().Problem();
    if (!problem.empty()) {
        View().Beep();
        View().ShowMessage(problem);
        return "";
    }
    signIn.OnStatus = [this](const std::string& text) {
        SetStatusText(text);
        View().RepaintStatusBar();
    };
    std::string token;
    try {
        try {
            token = signIn.AccessToken(false);
        } catch (const ESignInError& e) {
            if (e.Failure() != TSignInFailure::sfNeeded || !services_.CreateSignInPrompt) throw;
            std::unique_ptr<TSignInPrompt> prompt = services_.CreateSignInPrompt();
            signIn.SignInInteractively(*prompt, false);
            prompt.reset();
            View().ProcessMessages();
            token = signIn.AccessToken(false);
        }
    } catch (const std::exception& e) {
        SetStatusText("");
        View().Beep();
        View().ShowMessage(e.what());
        return "";
    }
    return token;
}

TCommandResult TfrmMain::SignIn(bool useCode) {
    TSignIn signIn(SignInSettings(), [this](const std::string& url) {
        return services_.Shell != nullptr && services_.Shell->Open(url) > 32;
    });
    if (!signIn.Settings().Active()) {
        View().ShowMessage(std::string("Sign-in is not set up: ") + kSignInFileName +
                           " next to the program names no Provider in section [SignIn].");
        return TCommandResult::crFailed;
    }
    const std::string problem = signIn.Settings().Problem();
    if (!problem.empty()) {
        View().ShowMessage(problem);
        return TCommandResult::crFailed;
    }
    Assert(static_cast<bool>(services_.CreateSignInPrompt), "SignIn: no sign-in prompt");
    signIn.OnStatus = [this](const std::string& text) { SetStatusText(text); };
    try {
        std::unique_ptr<TSignInPrompt> prompt = services_.CreateSignInPrompt();
        signIn.SignInInteractively(*prompt, useCode);
    } catch (const ESignInError& e) {
        SetStatusText("");
        View().ShowMessage(e.what());
        return e.Failure() == TSignInFailure::sfCancelled ? TCommandResult::crCancelled : TCommandResult::crFailed;
    }
    SetStatusText("");
    View().ShowMessage("Signed in as " + signIn.Settings().Mailbox + ".");
    return TCommandResult::crSucceeded;
}

TCommandResult TfrmMain::SignOut() {
    const TSignInSettings settings = SignInSettings();
    if (!settings.Active() || settings.Mailbox.empty()) {
        View().ShowMessage(std::string("Sign-in is not set up: ") + kSignInFileName +
                           " next to the program names no Provider in section [SignIn].");
        return TCommandResult::crFailed;
    }
    RemoveSecret(settings.StoreName());
    View().ShowMessage("Signed out of " + settings.Mailbox + ".");
    return TCommandResult::crSucceeded;
}

bool TfrmMain::SignOutOffered() const {
    const TSignInSettings settings = SignInSettings();
    return settings.Active() && settings.Problem().empty() && TSignIn(settings, nullptr).SignedIn();
}

std::string TfrmMain::SignOutCaption() const { return "Sign out of " + SignInSettings().Mailbox; }

TCommandResult TfrmMain::SignOutClick() {
    if (busy_ || !SignOutOffered()) return TCommandResult::crIgnored;
    if (!View().ShowQuestion(SignOutCaption() + "?")) return TCommandResult::crCancelled;
    return SignOut();
}

}  // namespace tavzip
