// The mail command: asks for a login when the settings want one, fills the
// message (sender, the support mailbox, subject and body from the school's
// title, the newest archive as the one attachment) and sends it through the
// SMTP client. A refusal whose text begins with the enhanced code 5.7.0 is
// the server rejecting the login (or asking for one), and so is a 535 to the
// password login whatever its enhanced code; both are shown as such.
//
// The send waits through one wait object that keeps the window alive; a
// wait of more than a moment names the server in the status bar. Stopping
// the send cancels that wait and drops the connection, until the end of the
// message has been written: from then on the server decides, and what it
// answers is what the user is told. A server that names a largest message
// smaller than the archive as mail is told nothing: the user is told to
// take the archive another way.
//
// The school's title comes from a file anyone can edit; its control
// characters (a bare CR would start a new header line) become blanks before
// it reaches the subject or the body.

#include "app/build_settings.h"
#include "app/main_window.h"
#include "mail/errors.h"
#include "mail/mailbox.h"
#include "platform/platform_error.h"
#include "platform/scope_guard.h"
#include "platform/wait.h"

namespace tavzip {

namespace {

std::string TitleForMail(std::string title) {
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return title;
}

void DisconnectQuietly(TIdSMTP& smtp) {
    if (!smtp.IsConnected()) return;
    try {
        smtp.Disconnect();
    } catch (const std::exception&) {
        // The connection is closed even when QUIT could not be written.
    }
}

// Megabytes (of 1,048,576 bytes, as mail services count them) with one
// decimal, without a decimal of 0; rounded up or down as asked, so that a
// message just over the limit never reads as the limit itself.
std::string Megabytes(int64_t bytes, bool roundUp) {
    const int64_t tenths = (bytes * 10 + (roundUp ? (1 << 20) - 1 : 0)) >> 20;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + " MB";
}

}  // namespace

std::string texts::MessageTooLarge(int64_t size, const std::string& host, int64_t limit) {
    return "The archive is " + Megabytes(size, true) + " as mail, but " + host + " takes at most " +
           Megabytes(limit, false) + ". Use Copy file or Website instead.";
}

bool TfrmMain::AskStopSending() {
    if (sendWait_ == nullptr) return false;
    if (sendWait_->Cancelled() || messageEnded_) return true;
    if (!View().ShowQuestion(texts::StopSendingQuestion)) return false;
    // The send may have ended while the question was open.
    if (sendWait_ != nullptr) sendWait_->Cancel();
    return true;
}

bool TfrmMain::Transmit(TSignIn* signIn, TSendOutcome& outcome) {
    std::string& error = outcome.Error;
    const std::string where = " (" + installation_.MailHost + " port " + std::to_string(installation_.MailPort) + ")";
    for (bool renewed = false;; renewed = true) {
        try {
            try {
                SMTP_.Connect(1000);
            } catch (const EIdConnectException& e) {
                throw EIdConnectException(e.what() + where);  // a refused or unreachable server
            } catch (const EIdConnectTimeout& e) {
                throw EIdConnectException(e.what() + where);
            } catch (const EIdSocketError& e) {
                throw EIdConnectException(e.what() + where);  // a name that is not found
            }
            SMTP_.Send(MailMessage_);
            DisconnectQuietly(SMTP_);
            return true;
        } catch (const EWaitCancelled&) {
            // Dropped at once, without QUIT: the message was never ended, so
            // the server discards what it got.
            outcome.Stopped = true;
            SMTP_.TIdTCPConnection::Disconnect();
            return false;
        } catch (const EIdProtocolReplyError& e) {
            const bool loggedIn = SMTP_.Authenticated();
            DisconnectQuietly(SMTP_);
            error = e.what();
            outcome.LoginRefused = signIn == nullptr && SMTP_.AuthenticationType() == atLogin && !loggedIn &&
                                   e.ReplyErrorCode() == 535;
            // A refused token: one renewal and one more try, then the
            // server's text.
            if (signIn == nullptr || loggedIn || e.ReplyErrorCode() != 535) return false;
            if (renewed) {
                error = SignInRefusal(signIn->Settings().Mailbox, error);
                return false;
            }
        } catch (const EIdMessageTooLarge& e) {
            DisconnectQuietly(SMTP_);
            outcome.TooLarge = e;
            return false;
        } catch (const EIdReadTimeout& e) {
            DisconnectQuietly(SMTP_);
            error = e.what() + where;  // which server kept silent
            return false;
        } catch (const EIdWriteTimeout& e) {
            DisconnectQuietly(SMTP_);
            error = e.what() + where;
            return false;
        } catch (const std::exception& e) {
            DisconnectQuietly(SMTP_);
            error = e.what();
            return false;
        }
        try {
            if (!RenewAfterRefusal(*signIn, error)) return false;
        } catch (const EWaitCancelled&) {
            outcome.Stopped = true;
            return false;
        }
    }
}

TCommandResult TfrmMain::SendMail() {
    if (installation_.ArchiveList.Empty()) {
        View().ShowMessage(texts::NoArchiveToSend);
        return TCommandResult::crFailed;
    }
    // A copy built with the example mailbox would mail a domain that exists
    // for documentation only; it still mails a sink on this computer, which
    // is how the demo and the tests run it.
    if (BuiltWithoutSurveyMailbox() && !IsLoopbackHost(installation_.MailHost)) {
        View().Beep();
        View().ShowMessage(texts::BuiltWithoutMailbox);
        return TCommandResult::crFailed;
    }
    // Settings that cannot give a proper transaction are refused before the
    // login is asked for and before any connection: a sender that is not a
    // plain mailbox would put its extra text into MAIL FROM and From.
    const std::string settingsProblem =
        !installation_.MailPortProblem.empty() ? installation_.MailPortProblem : !IsPlainMailbox(installation_.MailFrom) ? texts::BadSender : std::string();
    if (!settingsProblem.empty()) {
        View().Beep();
        View().ShowMessage(texts::UnableToSend + settingsProblem);
        return TCommandResult::crFailed;
    }
    std::string user;
    std::string password;
    // With a sign-in provider set, no password is asked for: the token of
    // the signed-in mailbox is the login.
    const TSignInSettings signInSettings = SignInSettings();
    TSignIn* signIn = nullptr;
    if (signInSettings.Active()) {
        signIn = &SignInFor(signInSettings);
        SMTP_.AccessToken = SignedInToken(*signIn);
        if (SMTP_.AccessToken.empty()) return TCommandResult::crFailed;
        user = signInSettings.Mailbox;
        SMTP_.SetAuthenticationType(atXOAuth2);
    } else if (installation_.MailAuthenticate) {
        Assert(static_cast<bool>(services_.CreateCredentialsDialog), "btnSendClick: no credentials dialog");
        bool confirmed = false;
        {
            std::unique_ptr<TCredentialsDialog> dialog = services_.CreateCredentialsDialog();
            confirmed = dialog->GetCredentials(user, password);
        }
        View().ProcessMessages();
        if (!confirmed) return TCommandResult::crCancelled;
        SMTP_.SetAuthenticationType(atLogin);
    } else {
        SMTP_.SetAuthenticationType(atNone);
    }

    TSendOutcome outcome;
    {
        // Whatever way the send ends (an error escaping too), the cursor,
        // the status bar and the token are as before it.
        TScopeGuard restore([this] {
            SMTP_.AccessToken.clear();
            SetCursor(TCursorShape::crDefault);
            SetStatusText("");
        });
        SetCursor(TCursorShape::crHourGlass);
        SetStatusText(texts::PleaseWait);
        // The connect and the transmission block the window: paint the
        // status bar now, without handling input, or the text would never
        // be seen.
        View().RepaintStatusBar();
        SMTP_.Host = installation_.MailHost;
        SMTP_.Port = installation_.MailPort;
        SMTP_.Username = user;
        SMTP_.Password = password;
        FillMailMessage();
        outcome = TransmitWhileWaiting(signIn);
    }
    return ReportSend(outcome);
}

void TfrmMain::FillMailMessage() {
    MailMessage_.From.Address = installation_.MailFrom;
    MailMessage_.Recipients.Clear();
    MailMessage_.Recipients.Add().Address = SupportMailbox();
    const std::string title = TitleForMail(installation_.DetailsTitle);
    MailMessage_.Subject = "TAV Data from " + title;
    MailMessage_.Body = {"Attached is TAV archive file from " + title + "."};
    TIdMessageParts& parts = MailMessage_.MessageParts;
    for (size_t i = parts.Count(); i-- > 0;)
        if (dynamic_cast<TIdAttachment*>(&parts[i]) != nullptr) parts.Delete(i);
    TIdAttachment::Create(parts, installation_.ArchiveList.Newest());
}

TfrmMain::TSendOutcome TfrmMain::TransmitWhileWaiting(TSignIn* signIn) {
    // While the client waits on the network the window handles its
    // messages (paints, the question to stop); a stop cancels the wait. A
    // wait that lasts names the server waited for.
    using Clock = std::chrono::steady_clock;
    std::string shown = StatusText();
    Clock::time_point shownSince = Clock::now();
    TWait wait([this, &shown, &shownSince] {
        View().ProcessMessages();
        if (StatusText() != shown) {
            shown = StatusText();
            shownSince = Clock::now();
        } else if (Clock::now() - shownSince >= std::chrono::milliseconds(kWaitingShownAfterMs) &&
                   shown != WaitingFor()) {
            SetStatusText(WaitingFor());
            View().RepaintStatusBar();
        }
    });
    messageEnded_ = false;
    sendWait_ = &wait;
    SMTP_.SetWait(&wait);
    // From the end of the message on the server decides: a question to stop
    // that a view may still show is closed, and none is asked any more.
    SMTP_.OnMessageEnded = [this](TIdComponent&) {
        messageEnded_ = true;
        View().CloseQuestion();
    };
    TScopeGuard notSending([this] {
        SMTP_.OnMessageEnded = nullptr;
        SMTP_.SetWait(nullptr);
        sendWait_ = nullptr;
    });
    TSendOutcome outcome;
    outcome.Sent = Transmit(signIn, outcome);
    return outcome;
}

std::string TfrmMain::WaitingFor() const {
    return "Waiting for " + installation_.MailHost + " port " + std::to_string(installation_.MailPort) + "…";
}

TCommandResult TfrmMain::ReportSend(const TSendOutcome& outcome) {
    if (outcome.Stopped) {
        View().ShowMessage(texts::SendingStopped);
        return TCommandResult::crCancelled;
    }
    if (outcome.Sent) {
        View().ShowMessage(texts::EmailSent);
        return TCommandResult::crSucceeded;
    }
    View().Beep();
    // A refused password login: the 5.7.0 rule, and any 535 to AUTH (the
    // code real servers refuse a login with, whatever its enhanced code).
    if (outcome.LoginRefused || outcome.Error.compare(0, 5, "5.7.0") == 0)
        View().ShowMessage(texts::InvalidLogin);
    else if (outcome.TooLarge)
        View().ShowMessage(texts::MessageTooLarge(outcome.TooLarge->Size(), installation_.MailHost, outcome.TooLarge->Limit()));
    else
        View().ShowMessage(texts::UnableToSend + outcome.Error);
    return TCommandResult::crFailed;
}

}  // namespace tavzip
