// The sign-in road of the mail command and the sign-in commands: the token
// of the signed-in mailbox replaces the password, and the window may sign in
// on the spot when no sign-in is kept or the kept one has gone stale.

#include "app/signin_command.h"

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

TSignInSettings InstallationSignInSettings(const TInstallation& installation) {
    return ReadSignInSettings(TIniFile(installation.ExeFolder + kSignInFileName), installation.MailFrom);
}

TSignIn& TSignInSources::For(const TSignInSettings& settings, TCommandStatus& status, TMainWindowView& view) {
    // operator[] adds an empty slot the first time a store name is asked for, so the branch below
    // also builds the first source for a mailbox.
    std::unique_ptr<TSignIn>& signIn = signIns_[settings.StoreName()];
    // Settings changed since (another client, other addresses): a new source.
    if (!signIn || !(signIn->Settings() == settings)) {
        // The opener captures this, so each TSignIn may call back only while this TSignInSources
        // lives; with no shell the page counts as not opened.
        signIn = std::make_unique<TSignIn>(settings, [this](const std::string& url) {
            return shell_ != nullptr && ShellOpenSucceeded(shell_->Open(url));
        });
    }
    // The status handler is replaced on every For call and holds status and view by reference, so
    // the text goes to the latest caller, whose objects must outlive the sign-in's use.
    signIn->OnStatus = [&status, &view](const std::string& text) {
        status.SetStatusText(text);
        view.RepaintStatusBar();
    };
    return *signIn;
}

TSignInSettings TfrmMain::SignInSettings() const { return InstallationSignInSettings(installation_); }

TSignIn& TfrmMain::SignInFor(const TSignInSettings& settings) { return signIns_.For(settings, *this, View()); }

// Returns "" after showing why (bad settings, cancelled wait, any exception), else the mailbox's
// access token; TWait keeps the window's messages flowing while it waits.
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
            // Any other failure, or a needed sign-in with no prompt factory, is rethrown to the
            // outer handlers, which clear the status and show the message.
            if (e.Failure() != TSignInFailure::sfNeeded || !services_.CreateSignInPrompt) throw;
            std::unique_ptr<TSignInPrompt> prompt = services_.CreateSignInPrompt();
            signIn.SignInInteractively(*prompt, false, wait);
            // The prompt is released and pending messages handled before the token is asked for a
            // second time.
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

// Stores a new token for the running send in SMTP_.AccessToken; an ESignInError becomes false plus
// its text in error, while EWaitCancelled passes on to the send.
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
    // The service's hint for disabled SMTP authentication gets an extra explanation appended after
    // the server's own text.
    if (serverText.find("SmtpClientAuthentication") != std::string::npos)
        text += "\r\r" + signin_texts::SmtpAuthDisabled(mailbox);
    return text;
}

TCommandResult SignIn(const TCommandContext& context, TSignInSources& sources,
                      const TSignInPromptFactory& createPrompt, bool useCode) {
    TMainWindowView& view = context.View;
    const TSignInSettings settings = InstallationSignInSettings(context.Installation);
    // The checks run in order: not set up, then a settings problem, and only then is a prompt
    // factory required.
    if (!settings.Active()) {
        view.ShowMessage(signin_texts::NotSetUp());
        return TCommandResult::crFailed;
    }
    const std::string problem = settings.Problem();
    if (!problem.empty()) {
        view.ShowMessage(problem);
        return TCommandResult::crFailed;
    }
    Assert(static_cast<bool>(createPrompt), "SignIn: no sign-in prompt");
    TSignIn& signIn = sources.For(settings, context.Status, view);
    try {
        std::unique_ptr<TSignInPrompt> prompt = createPrompt();
        signIn.SignInInteractively(*prompt, useCode, context.Wait);
    } catch (const EWaitCancelled&) {
        context.Status.SetStatusText("");
        view.ShowMessage(signin_texts::Cancelled);
        return TCommandResult::crCancelled;
    } catch (const ESignInError& e) {
        context.Status.SetStatusText("");
        view.ShowMessage(e.what());
        // A sign-in the user cancelled counts as cancelled rather than failed, although its
        // message is still shown.
        return e.Failure() == TSignInFailure::sfCancelled ? TCommandResult::crCancelled : TCommandResult::crFailed;
    }
    context.Status.SetStatusText("");
    view.ShowMessage(signin_texts::SignedIn(settings.Mailbox));
    return TCommandResult::crSucceeded;
}

TCommandResult SignOut(const TCommandContext& context, TSignInSources& sources) {
    const TSignInSettings settings = InstallationSignInSettings(context.Installation);
    // Signing out also needs a mailbox, since the kept sign-in is looked up by it.
    if (!settings.Active() || settings.Mailbox.empty()) {
        context.View.ShowMessage(signin_texts::NotSetUp());
        return TCommandResult::crFailed;
    }
    // Going through sources forgets the sign-in in the same cached TSignIn that sends ask, so a
    // token it still holds is not used again.
    const std::string said = sources.For(settings, context.Status, context.View).SignOut(context.Wait);
    context.Status.SetStatusText("");
    context.View.ShowMessage(said);
    return TCommandResult::crSucceeded;
}

bool TfrmMain::SignOutOffered() const {
    const TSignInSettings settings = SignInSettings();
    // A throwaway TSignIn with no page opener only reads whether a sign-in is kept; the cached
    // sources are left untouched.
    return settings.Active() && settings.Problem().empty() && TSignIn(settings, nullptr).SignedIn();
}

std::string TfrmMain::SignOutCaption() const { return "Sign out of " + SignInSettings().Mailbox; }

TCommandResult TfrmMain::SignOutClick() {
    // While busy, or with nothing to sign out of, the click is ignored without asking.
    if (busy_ || !SignOutOffered()) return TCommandResult::crIgnored;
    if (!View().ShowQuestion(SignOutCaption() + "?")) return TCommandResult::crCancelled;
    TWait wait([this] { View().ProcessMessages(); });
    return tavzip::SignOut(Context(wait), signIns_);
}

}  // namespace tavzip
