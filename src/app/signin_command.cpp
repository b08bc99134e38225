// The sign-in road of the mail command and the sign-in commands: the
// settings come from TAVZip.ini next to the program, the token of the
// signed-in mailbox replaces the password, and the window may sign in on
// the spot when no sign-in is kept or the kept one has gone stale.
//
// One TSignIn per mailbox lives as long as the program: it is the token
// source every send asks, so an access token still fresh is used again
// instead of renewing the sign-in for each mail.

#include "app/main_window.h"
#include "platform/shell_open.h"

namespace tavzip {

namespace signin_texts {
std::string NotSetUp() {
    return std::string("Sign-in is not set up: ") + kSignInFileName +
           " next to the program names no Provider in section [SignIn].";
}
std::string SignedIn(const std::string& mailbox) { return "Signed in as " + mailbox + "."; }
}  // namespace signin_texts

TSignInSettings TfrmMain::SignInSettings() const {
    return ReadSignInSettings(TIniFile(installation_.ExeFolder + kSignInFileName), installation_.MailFrom);
}

TSignIn& TfrmMain::SignInFor(const TSignInSettings& settings) {
    std::unique_ptr<TSignIn>& signIn = signIns_[settings.StoreName()];
    // Settings changed since (another client, other addresses): a new source.
    if (!signIn || !(signIn->Settings() == settings)) {
        signIn = std::make_unique<TSignIn>(settings, [this](const std::string& url) {
            return services_.Shell != nullptr && ShellOpenSucceeded(services_.Shell->Open(url));
        });
    }
    signIn->OnStatus = [this](const std::string& text) {
        SetStatusText(text);
        View().RepaintStatusBar();
    };
    return *signIn;
}

std::string TfrmMain::SignedInToken(TSignIn& signIn) {
    const std::string problem = signIn.Settings().Problem();
    if (!problem.empty()) {
        View().Beep();
        View().ShowMessage(problem);
        return "";
    }
    TWait wait([this] { View().ProcessMessages(); });
    std::string token;
    try {
        try {
            token = signIn.AccessToken(false, wait);
        } catch (const ESignInError& e) {
            if (e.Failure() != TSignInFailure::sfNeeded || !services_.CreateSignInPrompt) throw;
            std::unique_ptr<TSignInPrompt> prompt = services_.CreateSignInPrompt();
            signIn.SignInInteractively(*prompt, false, wait);
            prompt.reset();
            View().ProcessMessages();
            token = signIn.AccessToken(false, wait);
        }
    } catch (const EWaitCancelled&) {
        SetStatusText("");
        View().ShowMessage(signin_texts::Cancelled);
        return "";
    } catch (const std::exception& e) {
        SetStatusText("");
        View().Beep();
        View().ShowMessage(e.what());
        return "";
    }
    return token;
}

bool TfrmMain::RenewAfterRefusal(TSignIn& signIn, std::string& error) {
    // Asked on the send's own wait: the window stays alive, and a stop
    // cancels the renewal as it cancels the send (EWaitCancelled).
    Assert(sendWait_ != nullptr, "RenewAfterRefusal: no send is running");
    try {
        SMTP_.AccessToken = signIn.AccessToken(true, *sendWait_);
        return true;
    } catch (const ESignInError& e) {
        error = e.what();
        return false;
    }
}

std::string TfrmMain::SignInRefusal(const std::string& mailbox, const std::string& serverText) {
    std::string text = signin_texts::MailServerRefused(mailbox) + "\r\r" + serverText;
    if (serverText.find("SmtpClientAuthentication") != std::string::npos)
        text += "\r\r" + signin_texts::SmtpAuthDisabled(mailbox);
    return text;
}

TCommandResult TfrmMain::SignIn(bool useCode) {
    const TSignInSettings settings = SignInSettings();
    if (!settings.Active()) {
        View().ShowMessage(signin_texts::NotSetUp());
        return TCommandResult::crFailed;
    }
    const std::string problem = settings.Problem();
    if (!problem.empty()) {
        View().ShowMessage(problem);
        return TCommandResult::crFailed;
    }
    Assert(static_cast<bool>(services_.CreateSignInPrompt), "SignIn: no sign-in prompt");
    TSignIn& signIn = SignInFor(settings);
    TWait wait([this] { View().ProcessMessages(); });
    try {
        std::unique_ptr<TSignInPrompt> prompt = services_.CreateSignInPrompt();
        signIn.SignInInteractively(*prompt, useCode, wait);
    } catch (const EWaitCancelled&) {
        SetStatusText("");
        View().ShowMessage(signin_texts::Cancelled);
        return TCommandResult::crCancelled;
    } catch (const ESignInError& e) {
        SetStatusText("");
        View().ShowMessage(e.what());
        return e.Failure() == TSignInFailure::sfCancelled ? TCommandResult::crCancelled : TCommandResult::crFailed;
    }
    SetStatusText("");
    View().ShowMessage(signin_texts::SignedIn(settings.Mailbox));
    return TCommandResult::crSucceeded;
}

TCommandResult TfrmMain::SignOut() {
    const TSignInSettings settings = SignInSettings();
    if (!settings.Active() || settings.Mailbox.empty()) {
        View().ShowMessage(signin_texts::NotSetUp());
        return TCommandResult::crFailed;
    }
    TWait wait([this] { View().ProcessMessages(); });
    const std::string said = SignInFor(settings).SignOut(wait);
    SetStatusText("");
    View().ShowMessage(said);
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
