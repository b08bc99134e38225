// tavzip-cli commands. Each one starts the window logic as window creation
// does (archive listing, caption), runs the data folder check where the
// command needs the installation, and then "clicks" the command's button,
// refusing with an explanation when the window would have the button
// disabled.

#include "cli/commands.h"

#include <memory>
#include <ostream>

#include "app/build_settings.h"
#include "app/main_window.h"
#include "app/path_rules.h"
#include "app/signin_command.h"
#include "cli/console_view.h"
#include "platform/file_system.h"
#include "formats/version_info.h"

namespace tavzip::cli {

namespace {

bool IsDrivePath(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A FOLDER argument as a drive path; empty when it lies on no drive.
std::string DriveFolder(const std::string& folder) {
    if (IsDrivePath(folder)) return folder;
    if (!folder.empty() && folder[0] == '/') {
        std::string host = folder;
        while (host.size() > 1 && host.back() == '/') host.pop_back();
        return DrivePathOf(host);
    }
    return ExpandFileName(folder);  // relative to the current folder
}

bool Failed(TCommandResult result) { return result != TCommandResult::crSucceeded; }

class TRun {
public:
    TRun(const TOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), view_(out, err), credentials_(options.User, options.PasswordFromStdin, view_) {}

    int Execute() {
        if (ExecutableFolder().empty()) {
            view_.Error("the program's own folder lies on no drive of the drive table");
            return kExitFailed;
        }
        std::optional<std::string> data;
        if (options_.DataFolder) {
            data = DriveFolder(*options_.DataFolder);
            if (data->empty()) {
                view_.Error("the folder " + *options_.DataFolder + " lies on no drive of the drive table");
                return kExitFailed;
            }
        }
        std::string copyTo;
        if (options_.CopyTo) {
            copyTo = DriveFolder(*options_.CopyTo);
            if (copyTo.empty()) {
                view_.Error("the folder " + *options_.CopyTo + " lies on no drive of the drive table");
                return kExitFailed;
            }
        }
        browser_ = std::make_unique<TGivenFolderBrowser>(copyTo);

        TMainWindowServices services;
        services.View = &view_;
        services.Browser = browser_.get();
        services.Shell = &shell_;
        services.CreateCredentialsDialog = [this] {
            return std::unique_ptr<TCredentialsDialog>(new TCredentialsForward(credentials_));
        };
        // Only the signin command signs in (through its own prompt); send
        // uses what it kept.
        form_ = std::make_unique<TfrmMain>(services);

        switch (options_.Command) {
            case TCommand::Check: return Check(data);
            case TCommand::Zip: return Zip(data);
            case TCommand::Send: return Send(data);
            case TCommand::Copy: return Copy();
            case TCommand::List: return List();
            case TCommand::SignIn: return SignIn(data);
            case TCommand::SignOut: return SignOut(data);
            default: return kExitUsage;
        }
    }

private:
    // The sign-in's steps as lines, shown at once (the user acts on them
    // while the command waits).
    class TConsoleSignInPrompt : public TSignInPrompt {
    public:
        explicit TConsoleSignInPrompt(std::ostream& out) : out_(out) {}
        void ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait&) override {
            out_ << TConsoleView::ConsoleText(text) << "\n"
                 << "If no browser opens, go to: " << TConsoleView::ConsoleText(url) << "\n";
            if (codeOffered) out_ << "Without a browser on this machine: tavzip-cli signin --device\n";
            out_.flush();
        }
        void ShowCode(const std::string& text, const std::string&, const std::string&, TWait&) override {
            out_ << TConsoleView::ConsoleText(text) << std::endl;
        }

    private:
        std::ostream& out_;
    };

    // The window owns its dialogs; the console keeps one answerer.
    class TCredentialsForward : public TCredentialsDialog {
    public:
        explicit TCredentialsForward(TCredentialsDialog& target) : target_(target) {}
        bool GetCredentials(std::string& user, std::string& password) override {
            return target_.GetCredentials(user, password);
        }

    private:
        TCredentialsDialog& target_;
    };

    // Starts the window and checks the data folder (the given one, else the
    // one the drive scan finds); false when there is none or it failed. A
    // version of PelUtil.exe that cannot be read is reported; as in the
    // window, where Zip and Send stay usable after that report, it stops
    // only the commands that say so (check).
    bool StartChecked(std::optional<std::string> data, bool versionMayFail = true) {
        if (!data) {
            data = form_->FindDataFolder("Pelmark");
            if (data->empty()) data = form_->FindDataFolder("Korvane");
            if (data->empty()) {
                view_.Error("no library installation (Pelmark or Korvane) found on the fixed or network drives "
                            "C: to Z:; name it with --data FOLDER");
                return false;
            }
        }
        const TCommandResult result = form_->Start(data, true);
        view_.Flush(Failed(result));
        if (Failed(result) && versionMayFail && form_->VersionUnreadable()) {
            form_->UpdateButtons();  // the window does so at the user's next edit
            return true;
        }
        return !Failed(result);
    }

    int Check(const std::optional<std::string>& data) {
        if (!StartChecked(data, false)) return kExitFailed;
        view_.Info("Data folder: " + form_->Installation().DataFolder);
        view_.Info("Last backed up on: " + form_->Text(TControl::lblBU));
        view_.Info("Utilities version: " + form_->Text(TControl::lblVers));
        if (form_->Installation().MailHost.empty() || form_->Installation().MailFrom.empty())
            view_.Info("Mail: not configured");
        else
            view_.Info("Mail: " + form_->Installation().MailHost + " port " + std::to_string(form_->Installation().MailPort) + ", from " +
                       form_->Installation().MailFrom + LoginText());
        return kExitSucceeded;
    }

    // ", with login", or with a sign-in provider ", sign-in as MAILBOX
    // (PROVIDER), signed in|not signed in".
    std::string LoginText() const {
        const TSignInSettings settings = form_->SignInSettings();
        if (!settings.Active()) return form_->Installation().MailAuthenticate ? ", with login" : ", without login";
        const TSignIn signIn(settings, nullptr);
        const bool signedIn = signIn.SignedIn();
        const std::string storeProblem = signedIn ? std::string() : signIn.StoreProblem();
        return ", sign-in as " + settings.Mailbox + " (" + settings.ProviderName + "), " +
               (signedIn ? "signed in" : "not signed in") + (storeProblem.empty() ? "" : " (" + storeProblem + ")");
    }

    // The installation is found as for send (its From is the default
    // mailbox), but a failed check does not stop a sign-in.
    void StartForSignIn(const std::optional<std::string>& data) {
        std::optional<std::string> folder = data;
        if (!folder) {
            folder = form_->FindDataFolder("Pelmark");
            if (folder->empty()) folder = form_->FindDataFolder("Korvane");
        }
        form_->Start(folder && !folder->empty() ? folder : std::nullopt, folder && !folder->empty());
        view_.Flush(false);
    }

    // Runs unit(context, sources), a sign-in command, on the installation
    // found, without a window.
    template <class Unit>
    int RunSignInUnit(const std::optional<std::string>& data, Unit unit) {
        StartForSignIn(data);
        TViewStatus status(view_);
        TWait wait([this] { view_.ProcessMessages(); });
        TSignInSources sources(&shell_);
        const TCommandContext context{form_->Installation(), view_, status, wait};
        const TCommandResult result = unit(context, sources);
        view_.Flush(Failed(result));
        return Failed(result) ? kExitFailed : kExitSucceeded;
    }

    int SignIn(const std::optional<std::string>& data) {
        const TSignInPromptFactory prompt = [this] {
            return std::unique_ptr<TSignInPrompt>(new TConsoleSignInPrompt(out_));
        };
        return RunSignInUnit(data, [this, &prompt](const TCommandContext& context, TSignInSources& sources) {
            return tavzip::SignIn(context, sources, prompt, options_.Device);
        });
    }

    int SignOut(const std::optional<std::string>& data) {
        return RunSignInUnit(data, [](const TCommandContext& context, TSignInSources& sources) {
            return tavzip::SignOut(context, sources);
        });
    }

    int Zip(const std::optional<std::string>& data) {
        if (!StartChecked(data)) return kExitFailed;
        form_->UserEdited(TControl::edtID, *options_.ScisId);
        if (form_->ScisId.empty()) {
            view_.Error("the SCIS ID must not be empty");
            return kExitFailed;
        }
        if (!form_->Enabled(TControl::btnZip)) {
            view_.Error("the data folder shows no backup date ($Details.txt has no second line)");
            return kExitFailed;
        }
        const TCommandResult result = form_->btnZipClick();
        view_.Flush(Failed(result));
        return Failed(result) ? kExitFailed : kExitSucceeded;
    }

    int Send(const std::optional<std::string>& data) {
        if (!StartChecked(data)) return kExitFailed;
        if (form_->Installation().ArchiveList.Empty()) {
            view_.Error(texts::NoArchiveToSend);
            return kExitFailed;
        }
        if (form_->Installation().MailHost.empty() || form_->Installation().MailFrom.empty()) {
            view_.Error("mail is not configured in " + form_->Installation().DataFolder + "PELEDIT.INI");
            return kExitFailed;
        }
        if (!form_->NewestArchiveIsThisYear()) return NotThisYear();
        const TSignInSettings signIn = form_->SignInSettings();
        if (signIn.Active() && signIn.Problem().empty() && !TSignIn(signIn, nullptr).SignedIn()) {
            const std::string storeProblem = TSignIn(signIn, nullptr).StoreProblem();
            view_.Error(!storeProblem.empty() ? storeProblem
                                              : "not signed in as " + signIn.Mailbox +
                                                    "; sign in first with: tavzip-cli signin");
            return kExitFailed;
        }
        const TCommandResult result = form_->btnSendClick();
        view_.Flush(Failed(result));
        // The sign-in was refused as stale and has been forgotten.
        if (Failed(result) && signIn.Active() && signIn.Problem().empty() && !TSignIn(signIn, nullptr).SignedIn())
            view_.Error("sign in again with: tavzip-cli signin");
        return Failed(result) ? kExitFailed : kExitSucceeded;
    }

    int Copy() {
        form_->Start(std::nullopt, false);
        form_->UpdateButtons();
        view_.Flush(false);
        if (!form_->Installation().ArchiveList.Empty() && !form_->NewestArchiveIsThisYear()) return NotThisYear();
        const TCommandResult result = form_->btnCopyClick();
        view_.Flush(Failed(result));
        return Failed(result) ? kExitFailed : kExitSucceeded;
    }

    int NotThisYear() {
        view_.Error("the newest archive " + form_->Installation().ArchiveList.Newest() +
                    " was not made this year; make a new one with: tavzip-cli zip --scis ID");
        return kExitFailed;
    }

    int List() {
        form_->Start(std::nullopt, false);
        view_.Flush(false);
        for (const std::string& path : form_->Installation().ArchiveList.Items()) view_.Info(path);
        return kExitSucceeded;
    }

    const TOptions& options_;
    std::ostream& out_;
    TConsoleView view_;
    TConsoleCredentials credentials_;
    THostShell shell_;
    std::unique_ptr<TGivenFolderBrowser> browser_;
    std::unique_ptr<TfrmMain> form_;
};

}  // namespace

int RunCommand(const TOptions& options, std::ostream& out, std::ostream& err) {
    if (options.Command == TCommand::Help) {
        out << UsageText();
        return kExitSucceeded;
    }
    if (options.Command == TCommand::Version) {
        // The program's own version resource where the host's programs carry one.
        out << ApplicationTitle() << " " << TStVersionInfo(ProgramVersion()).FileVersion() << "\n";
        return kExitSucceeded;
    }
    try {
        TRun run(options, out, err);
        return run.Execute();
    } catch (const std::exception& e) {
        err << "tavzip-cli: " << TConsoleView::ConsoleText(e.what()) << std::endl;
        return kExitFailed;
    }
}

}  // namespace tavzip::cli
