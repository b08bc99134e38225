// TfrmMain: the state, rules and commands of the main window, free of any
// window toolkit.
//
// The main window keeps the program's whole state in the module values
// below and offers the commands of its buttons: check the data folder, pack
// the three data files into a dated archive next to the program, mail the
// newest archive, copy it to a folder, open the upload page, pick the data
// folder. Everything the user sees or answers goes through the services
// (TMainWindowServices): the view, the folder browser, the credentials
// dialog, the sign-in dialog and the shell. The window program, the
// command-line program and the tests each supply their own.
//
// The window owns one zipper with two meter links, one SMTP client and one
// message for its whole life; the zipper keeps the last archive open
// between commands.
//
// Commands run to completion on the caller's thread. While the archive
// command runs, its meters let the window process messages, so a click may
// arrive in the middle of it: a command started while another runs is
// ignored (it would replace the archive in use).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/archive_paths.h"
#include "app/build_settings.h"
#include "app/command_context.h"
#include "app/credentials_dialog.h"
#include "app/folder_browser.h"
#include "app/installation.h"
#include "app/main_window_view.h"
#include "app/meter.h"
#include "app/shell.h"
#include "app/signin_command.h"
#include "app/update_throttle.h"
#include "archive/zipper.h"
#include "mail/component.h"
#include "mail/errors.h"
#include "mail/message.h"
#include "mail/smtp_client.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "formats/date_picture.h"
#include "formats/ini_file.h"
#include "formats/version_info.h"
#include "signin/signin.h"

namespace tavzip {

// What the window needs from its surroundings. View is required; a command
// that needs a missing service (browser, dialog factory, shell) fails with
// an assertion.
struct TMainWindowServices {
    TMainWindowView* View = nullptr;
    TStBrowser* Browser = nullptr;
    TCredentialsDialogFactory CreateCredentialsDialog;
    // The sign-in dialog, when Send may sign in on its own (the window);
    // empty: a send that needs a sign-in says so and stops.
    TSignInPromptFactory CreateSignInPrompt;
    TShell* Shell = nullptr;
    // Drive path of the program file; empty: the running executable.
    std::string ExecutablePath;
    // The local date and time; empty: the host clock.
    std::function<TLocalDateTime()> Clock;
};

// What the window program or a test may put in place of the host's
// defaults in a window on screen (see WindowServices).
struct TMainWindowSettings {
    // Drive path of the program file; empty: the running executable.
    std::string ExecutablePath;
    // The local date and time; empty: the host clock.
    std::function<TLocalDateTime()> Clock;
    // The shell that opens the website; null: the host's (HostShell).
    TShell* Shell = nullptr;
    // Makes the authentication dialog; empty: the window's TfrmAuthenticate.
    TCredentialsDialogFactory CreateCredentialsDialog;
    // Makes the sign-in dialog; empty: the window's TfrmSignIn.
    TSignInPromptFactory CreateSignInPrompt;
};

// The services of a window on screen: its view and folder browser, the
// settings' program path and clock, and the settings' shell and dialogs or,
// where the settings give none, the host's shell and the window's own
// dialogs, made by ownCredentialsDialog and ownSignInPrompt.
TMainWindowServices WindowServices(TMainWindowView& view, TStBrowser& browser, const TMainWindowSettings& settings,
                                   TCredentialsDialogFactory ownCredentialsDialog,
                                   TSignInPromptFactory ownSignInPrompt);

// Reads the "Port" setting of PELEDIT.INI: port 25 when the text is empty; a
// trailing comment (" ; ...") is left out; text that is not a number gives
// port 0 and, in problem, the message the mail command shows.
void ReadMailPort(const std::string& setting, int32_t& port, std::string& problem);

// The data files by index: 0 is looked for in BackupFolder, 1 to 4 in
// DataFolder; 0 to 2 are packed from BackupFolder.
inline const std::array<std::string, 5> DataFileNames = {"$Details.txt", "CAT.DBF", "COAUTH.DBF", "PELEDIT.INI",
                                                         "PelUtil.exe"};

// A wait for the mail server that lasts this many milliseconds shows whom
// the program waits for in the status bar.
constexpr int kWaitingShownAfterMs = 1000;

// How long the mail command waits for the server: a reply must arrive, and
// each write be taken, within this many milliseconds (mail clients use about
// a minute). The TLS handshake has the same limit.
constexpr int32_t kMailInactivityLimitMs = 60000;

// The title and the stamp of $Details.txt are lines of a few dozen
// characters; a longer line is cut to this many (the rest is not read into
// memory).
constexpr size_t kDetailsLineMaxLength = 2047;

// Message texts the commands show.
namespace texts {
inline const std::string Checking = "Checking data folder";
inline const std::string UnableToLocate = "Unable to locate file ";
inline const std::string UnableToRead = "Unable to read file ";
// "Unable to use file " + path + NotARegularFile: a data file that is a
// folder, pipe, device or a link to one, which could never end or never
// answer when read.
inline const std::string UnableToUse = "Unable to use file ";
inline const std::string NotARegularFile = ": it is not a regular file.";
inline const std::string MailNotConfigured =
    "Send Mail has not been configured!\r\rTo enable sending mail, run Utilities and go to Setup/Send Mail Setup.";
inline const std::string Compressing = "Compressing file ";
inline const std::string UnableToCreate = "Unable to create archive ";
inline const std::string PleaseWait = "Please wait.";
inline const std::string EmailSent = "Email has been sent!";
inline const std::string InvalidLogin = "Invalid username or password.\r\rSending mail aborted.";
inline const std::string UnableToSend = "Unable to send email. ERROR: ";
inline const std::string BytesSent = "Sending email. Bytes sent: ";
inline const std::string CopyPrompt = "Select folder to copy zip file to";
inline const std::string DataFolderPrompt = "Select folder containing Korvane data";
inline const std::string NoArchiveToCopy = "There is no archive to copy. Create an archive with Zip files first.";
inline const std::string NoArchiveToSend = "There is no archive to send. Create an archive with Zip files first.";
// "The backup date in file " + path + NoBackupDate: the second line of
// $Details.txt does not begin with a date "yyyymmdd".
inline const std::string BadBackupDate = "The backup date in file ";
inline const std::string NoBackupDate = " is not a valid date (the second line must begin with yyyymmdd).";
// The sender address of the settings is not a plain mailbox.
inline const std::string BadSender =
    "The sender address (From in section MailSender of PELEDIT.INI) is not a plain e-mail address such as "
    "library@school.example.";
// A zip or copy started while another one runs in the program's folder.
inline const std::string AnotherRun = "Another Zip files or Copy is running in this folder.";
// Below "Unable to create archive " and the cause, when the program's folder
// may not be written.
inline std::string ProgramFolderNotWritable(const std::string& exeFolder) {
    return "The archive is written next to the program, in " + exeFolder +
           ". Put the program in a folder you may write to.";
}
// A settings file read only in part (it is larger than kIniFileMaxSize).
inline std::string SettingsCut(const std::string& path) {
    return "The settings file " + path + " is larger than " + std::to_string(kIniFileMaxSize >> 20) +
           " MB; only its first " + std::to_string(kIniFileMaxSize >> 20) + " MB were read.";
}
inline const std::string SendingStopped = "Sending was stopped.";
// The message is larger than the mail server takes.
std::string MessageTooLarge(int64_t size, const std::string& host, int64_t limit);
inline const std::string StopSendingQuestion =
    "The archive is still being sent.\r\rStop sending it? Nothing is delivered then.";
// The refusal of a copy built without the survey's mailbox; it offers the
// upload page only where the build has the survey's own.
inline const std::string BuiltWithoutMailbox =
    std::string("This copy of TAV Zip was built without the survey's mailbox, so it cannot mail the archive.\r\r") +
    (BuiltWithoutSurveyUploadPage() ? "Use Copy file instead" : "Use Website or Copy file instead") +
    ", or get the TAV Zip package that the survey hands out.";
inline const std::string NoProgramFolder =
    "The program's own folder lies on no drive, so there is no folder to write the archive to.\r\r"
    "Start the program from a folder on one of the drives.";
}  // namespace texts

class TfrmMain : private TCommandStatus {
public:
    // Creates the window's components with the form's settings. FormCreate
    // is a separate step, as the window system runs it.
    explicit TfrmMain(TMainWindowServices services);
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // ---- module values -------------------------------------------------
    // What the start and the data folder check found; the commands read it.
    const TInstallation& Installation() const { return installation_; }
    std::string ScisId;  // as typed in edtID (upper case)

    // ---- controls --------------------------------------------------------
    const std::string& Text(TControl control) const;
    bool Enabled(TControl control) const;
    // The user changed an edit's text: stores it (edtID upper-cased) and
    // runs the edit's change handler when the text differs.
    void UserEdited(TControl control, const std::string& text);
    const std::string& Caption() const { return caption_; }
    const std::string& StatusText() const { return statusText_; }
    TCursorShape Cursor() const { return cursor_; }
    int MeterPercent(TMeter meter) const {
        return meter == TMeter::AbMeter1 ? AbMeter1_.Percent() : AbMeter2_.Percent();
    }
    // Whether a command is running (clicks are ignored meanwhile).
    bool Busy() const { return busy_; }
    // Whether the mail command is running. While it waits on the network
    // the window keeps handling its messages; closing the window then asks
    // AskStopSending.
    bool Sending() const { return sendWait_ != nullptr; }
    // Asks whether to stop the running send; on Yes the send ends at its
    // next wait, the connection is dropped at once (the message is never
    // ended, so nothing is delivered) and "Sending was stopped." is shown.
    // Returns the answer; false when nothing is being sent. Once the end of
    // the message has been written nothing is asked and true is returned:
    // the send goes on to the server's answer, which is what is shown.
    bool AskStopSending();
    // Whether the last data folder check stopped at the version of
    // PelUtil.exe (the check reports it; the other commands may go on).
    bool VersionUnreadable() const { return versionUnreadable_; }

    // ---- start ---------------------------------------------------------------
    // Window creation: find the data folder, list the archives, prepare the
    // zipper, set the caption, run the data folder check.
    void FormCreate();
    // The same for the command line: dataFolder replaces the drive scan when
    // given; runCheck false leaves the check out. Returns the check's result
    // (crIgnored without a check).
    TCommandResult Start(const std::optional<std::string>& dataFolder, bool runCheck);

    // ---- rules -----------------------------------------------------------
    void UpdateButtons();
    // Whether the newest listed archive was made this year, by the year of
    // its name's stamp; false with no archive. Sending, copying and the
    // upload page wait for such an archive.
    bool NewestArchiveIsThisYear() const;
    // The installation folder "X:\name" on the first fixed or network drive
    // C: to Z: that holds Backup\$Details.txt and PelUtil.exe; "" if none.
    std::string FindDataFolder(const std::string& name) const;
    // Adds the archives next to the program to ArchiveList.
    void ScanArchives();

    // ---- handlers ------------------------------------------------------------
    void edtIDChange();
    void edtDataChange();
    TCommandResult btnCheckClick();
    TCommandResult btnZipClick();
    TCommandResult btnSendClick();
    // The sign-in settings of TAVZip.ini next to the program; the mailbox
    // defaults to MailFrom.
    TSignInSettings SignInSettings() const;
    // The sign-out item of the window's system menu: offered only with a
    // provider set and a sign-in kept for its mailbox; its caption is
    // "Sign out of MAILBOX". SignOutClick asks for confirmation first.
    bool SignOutOffered() const;
    std::string SignOutCaption() const;
    TCommandResult SignOutClick();
    TCommandResult btnCopyClick();
    TCommandResult btnWebClick();
    TCommandResult btnSFolderClick();
    void btnCloseClick();
    // Shows the byte count at most ten times a second (TUpdateThrottle);
    // the end of the work shows the final count.
    void SMTPWork(TIdComponent& Sender, TWorkMode AWorkMode, int32_t AWorkCount);
    void StBrowserSelChanged(TStBrowser& Sender);
    // Opens document through the shell; shows the shell's error if any.
    // Returns the shell's result.
    int ShellOpen(const std::string& document);

    // ---- the window on screen ------------------------------------------------
    // What both windows do around the handlers, so that each keeps only its
    // toolkit's calls.
    //
    // Shows every control's state and the caption as they are now, for a
    // view that has just been made.
    void ShowAll();
    // FormCreate, an error no handler caught shown by the view's
    // ShowException.
    void RunFormCreate();
    // A button's click: runs handler, shows an error no handler caught by
    // the view's ShowException, and then, when no command runs any more,
    // carries out a close that RequestClose held back meanwhile (OnClose).
    // A click while a command runs is ignored by the handler itself.
    void RunClick(TCommandResult (TfrmMain::*handler)());
    // The window is asked to close (its frame, or OnClose). True: it may
    // close now. While a command runs it may not, as closing would destroy
    // the archive the command writes: a running send is first offered to be
    // stopped (AskStopSending; No keeps the window open), and the close is
    // held back for RunClick to carry out once the command has returned.
    bool RequestClose();

    // Raised by btnCloseClick, and by RunClick for a held-back close: the
    // window closes (through RequestClose).
    std::function<void()> OnClose;

    // ---- components ------------------------------------------------------
    TAbZipper& AbZipper1() { return AbZipper1_; }
    TAbMeter& AbMeter(TMeter meter) { return meter == TMeter::AbMeter1 ? AbMeter1_ : AbMeter2_; }
    TIdSMTP& SMTP() { return SMTP_; }
    TIdMessage& MailMessage() { return MailMessage_; }
    TStVersionInfo& StVersionInfo() { return versionInfo_; }

    // "Sending email. Bytes sent: " uses this: 1200000 -> "1,200,000".
    static std::string GroupThousands(int64_t value);

private:
    struct TControlState {
        std::string Text;
        bool Enabled = true;
    };
    void SetText(TControl control, const std::string& text);
    void SetEnabled(TControl control, bool enabled);
    void SetStatusText(const std::string& text) override;
    void SetCursor(TCursorShape cursor) override;
    // The context a command of the window runs in: the installation, the
    // window's view and status, and wait.
    TCommandContext Context(TWait& wait);
    void ClearMeters();
    // Forgets what the last data folder check found (backup and version
    // labels, school title, backup folder, mail settings): the data field
    // changed or the check failed, so Zip and Send wait for a good check.
    void ForgetCheck();
    // Gives up the zipper's archive so that its file can be deleted.
    void ReleaseArchive();
    TLocalDateTime Now() const;
    TMainWindowView& View() { return *services_.View; }
    TCommandResult CheckDataFolder();
    TCommandResult ZipFiles();
    // The data folder check's steps, run in turn by CheckInstallation once
    // the folders are set and the hourglass shows; an error of the version
    // reader passes through them to CheckDataFolder.
    TCommandResult CheckInstallation();
    // Whether the five files are there; else reports the first missing one
    // and forgets the check, emptying the data field.
    bool FindInstallationFiles();
    // Loads the mail settings of PELEDIT.INI (the defaults when it cannot be
    // read) and says when mail is not configured.
    void LoadMailSettings();
    // Reads the title and the stamp of $Details.txt and shows the backup
    // time; false after a failure it has reported.
    bool ShowBackupDetails(const std::string& details);
    // Shows the version of PelUtil.exe; notes and rethrows the reader's error.
    void ShowUtilitiesVersion();
    // The archive command's steps. The archive's full name for this minute.
    std::string NewArchivePath() const;
    // Opens the new archive under its temporary name building; when it cannot
    // be made, removes the file and returns the message to show.
    std::string OpenNewArchive(const std::string& building, const std::string& fileName);
    // Adds the three data files, the hourglass, status and meters shown
    // meanwhile; false with the cause when the saved archive lacks any.
    bool AddDataFiles(std::string& cause);
    // AddDataFiles, then lets go of the archive and renames it from building
    // to fileName; false with the cause when it did not get there.
    bool BuildArchive(const std::string& building, const std::string& fileName, std::string& cause);
    TCommandResult SendMail();
    // How a send ended, for the message that reports it.
    struct TSendOutcome {
        bool Sent = false;
        bool Stopped = false;       // the user stopped it before the message was ended
        bool LoginRefused = false;  // a 535 to the password login
        std::optional<EIdMessageTooLarge> TooLarge;
        std::string Error;          // the error's text otherwise
    };
    // Fills MailMessage_: sender, the support mailbox, subject and body, and
    // the newest archive as the one attachment.
    void FillMailMessage();
    // Transmit with the window alive: through a wait that the user's stop
    // cancels and that names the server while it waits for it.
    TSendOutcome TransmitWhileWaiting(TSignIn* signIn);
    // Connect and Send, and with sign-in one renewal and retry after a
    // refused login; false when not sent, with why in outcome.
    bool Transmit(TSignIn* signIn, TSendOutcome& outcome);
    // "Waiting for HOST port PORT…".
    std::string WaitingFor() const;
    // Shows how the send ended; the command's result.
    TCommandResult ReportSend(const TSendOutcome& outcome);
    // The program's one token source for the mailbox of settings.
    TSignIn& SignInFor(const TSignInSettings& settings);
    // The access token for a send, signing in first when the window can;
    // empty after a failure it has shown.
    std::string SignedInToken(TSignIn& signIn);
    // After the mail server refused the token: a renewed one in SMTP_, or
    // false with the reason in error; EWaitCancelled when the send is stopped.
    bool RenewAfterRefusal(TSignIn& signIn, std::string& error);
    // The message for a sign-in the mail server still refused.
    static std::string SignInRefusal(const std::string& mailbox, const std::string& serverText);
    TCommandResult CopyFile();
    TCommandResult SelectFolder();
    // Runs command unless another one is running.
    TCommandResult Guarded(TCommandResult (TfrmMain::*command)());

    TMainWindowServices services_;
    TInstallation installation_;
    TSignInSources signIns_{services_.Shell};
    std::array<TControlState, kControlCount> controls_;
    std::string caption_ = "TAV Zip";
    std::string statusText_;
    TCursorShape cursor_ = TCursorShape::crDefault;
    bool busy_ = false;
    bool buttonsDue_ = false;     // UpdateButtons was called while busy_
    bool closeHeldBack_ = false;  // RequestClose came while busy_
    TCalendarDate startDate_;  // the date the window was created

    TWait* sendWait_ = nullptr;   // the mail command's wait while it runs, cancelled when the user stops it
    bool messageEnded_ = false;   // its message was ended: it can no longer be stopped
    TUpdateThrottle workThrottle_;
    int32_t lastWorkCount_ = 0;
    void ShowBytesSent(int32_t count);

    bool itemFailed_ = false;  // the zipper reported a failed item
    bool versionUnreadable_ = false;

    // Components; destroyed in reverse order, the zipper before its links.
    TStVersionInfo versionInfo_;
    TAbMeter AbMeter1_;
    TAbMeter AbMeter2_;
    TAbVCLMeterLink AbVCLMeterLink1_;
    TAbVCLMeterLink AbVCLMeterLink2_;
    TAbZipper AbZipper1_;
    TIdSMTP SMTP_;
    TIdMessage MailMessage_;
};

}  // namespace tavzip
