// The data folder check: is the folder in the data field a library
// installation with a backup? It loads the mail settings from PELEDIT.INI,
// reads the school's title and the backup stamp from Backup\$Details.txt and
// shows the backup time and the version of PelUtil.exe.
//
// The cursor and status bar are restored by a scope guard, so they come back
// on every way out, including an error from the version reader, which is
// handed to the view's default error display after the guard has run.

#include <memory>

#include "app/main_window.h"
#include "app/path_rules.h"
#include "mail/tcp_client.h"
#include "formats/date_picture.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "formats/ini_file.h"
#include "platform/scope_guard.h"
#include "platform/text.h"
#include "formats/text_line_reader.h"

namespace tavzip {

namespace {

// The label text for a backup stamp "yyyymmdd?time": date text, " at ",
// time text; empty when the stamp does not begin with a valid date. A
// shorter stamp, or a field of blanks, would show a made-up day (the date
// picture's defaults), an invalid date a label of blanks.
std::string BackupText(const std::string& stamp, const TCalendarDate& startDate) {
    if (stamp.size() < 8) return {};
    for (const auto& [from, count] : {std::pair<size_t, size_t>{0, 4}, {4, 2}, {6, 2}})
        if (stamp.find_first_not_of(' ', from) >= from + count) return {};
    const std::optional<TCalendarDate> date = ParseDatePicture("yyyymmdd", stamp.substr(0, 8), 1950, startDate);
    if (!date) return {};
    const std::string dateText = FormatDatePicture("DD nnnnnnnnn yyyy", date, true);
    const std::string timeText = stamp.size() >= 10 ? stamp.substr(9) : std::string();
    return dateText + " at " + timeText;
}

// The first of the five files an installation must hold that is missing:
// $Details.txt in the Backup folder, the other four in the data folder; empty
// when all are there.
std::string MissingInstallationFile(const std::string& dataFolder, const std::string& backupFolder) {
    for (size_t i = 0; i < DataFileNames.size(); ++i) {
        const std::string path = (i == 0 ? backupFolder : dataFolder) + DataFileNames[i];
        if (!FileExists(path)) return path;
    }
    return {};
}

// Reads the first two lines of $Details.txt: the school's title into title
// as soon as it is read, the backup stamp into stamp (empty when the file has
// fewer lines). Throws when the file cannot be read.
void ReadDetails(const std::string& path, std::string& title, std::string& stamp) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    TStAnsiTextStream reader(file);
    if (reader.AtEndOfStream()) return;
    title = reader.ReadLine(kDetailsLineMaxLength);
    if (!reader.AtEndOfStream()) stamp = reader.ReadLine(kDetailsLineMaxLength);
}

}  // namespace

// The "Port" setting: a decimal or "0x" hexadecimal number, 25 when it is
// missing or empty. A comment after it ("2541 ; mail port") is left out; any
// other text is not a port, and the mail command refuses it rather than
// sending to port 25 behind the user's back.
void ReadMailPort(const std::string& setting, int32_t& port, std::string& problem) {
    port = 25;
    problem.clear();
    std::string text = setting;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
            text = TrimChars(text.substr(0, i), " \t");
            break;
        }
    }
    if (text.empty()) return;
    int32_t value = 0;
    if (ParseIniInteger(text, value)) {
        port = value;
    } else {
        port = 0;
        problem = InvalidPortMessage(setting);
    }
}

bool TfrmMain::FindInstallationFiles() {
    const std::string missing = MissingInstallationFile(installation_.DataFolder, installation_.BackupFolder);
    if (missing.empty()) return true;
    View().Beep();
    View().ShowMessage(texts::UnableToLocate + missing);
    ForgetCheck();
    installation_.DataFolder.clear();
    SetText(TControl::edtData, "");
    return false;
}

void TfrmMain::LoadMailSettings() {
    try {
        const TIniFile settings(installation_.DataFolder + DataFileNames[3]);
        installation_.MailHost = settings.ReadString("MailSender", "Host", "");
        ReadMailPort(settings.ReadString("MailSender", "Port", ""), installation_.MailPort, installation_.MailPortProblem);
        installation_.MailFrom = settings.ReadString("MailSender", "From", "");
        installation_.MailAuthenticate = settings.ReadBool("MailSender", "Authenticate", false);
        if (settings.Truncated()) View().ShowMessage(texts::SettingsCut(settings.FileName()));
    } catch (const std::exception&) {
        installation_.MailHost.clear();
        installation_.MailPort = 25;
        installation_.MailPortProblem.clear();
        installation_.MailFrom.clear();
        installation_.MailAuthenticate = false;
    }
    if (installation_.MailHost.empty() || installation_.MailFrom.empty()) {
        View().Beep();
        View().ShowMessage(texts::MailNotConfigured);
    }
}

bool TfrmMain::ShowBackupDetails(const std::string& details) {
    std::string stamp;
    try {
        ReadDetails(details, installation_.DetailsTitle, stamp);
    } catch (const std::exception&) {
        ForgetCheck();
        View().ShowMessage(texts::UnableToRead + details);
        UpdateButtons();
        return false;
    }
    if (stamp.empty()) return true;
    const std::string shown = BackupText(stamp, startDate_);
    if (shown.empty()) {
        ForgetCheck();
        View().Beep();
        View().ShowMessage(texts::BadBackupDate + details + texts::NoBackupDate);
        UpdateButtons();
        return false;
    }
    SetText(TControl::lblBU, shown);
    return true;
}

void TfrmMain::ShowUtilitiesVersion() {
    try {
        versionInfo_.SetFileName(installation_.DataFolder + DataFileNames[4]);
        SetText(TControl::lblVers, versionInfo_.FileVersion());
    } catch (const std::exception&) {
        versionUnreadable_ = true;
        throw;
    }
}

TCommandResult TfrmMain::CheckInstallation() {
    if (!FindInstallationFiles()) return TCommandResult::crFailed;
    LoadMailSettings();
    // $Details.txt may have gone since it was found; then both labels stay
    // empty and the buttons are updated all the same.
    const std::string details = installation_.BackupFolder + DataFileNames[0];
    if (FileExists(details)) {
        if (!ShowBackupDetails(details)) return TCommandResult::crFailed;
        ShowUtilitiesVersion();
    }
    UpdateButtons();
    return TCommandResult::crSucceeded;
}

TCommandResult TfrmMain::CheckDataFolder() {
    installation_.DetailsTitle.clear();
    versionUnreadable_ = false;
    SetText(TControl::lblBU, "");
    SetText(TControl::lblVers, "");
    ScisId = Text(TControl::edtID);
    const std::string folder = Trim(Text(TControl::edtData));
    if (folder.empty()) return TCommandResult::crFailed;

    installation_.DataFolder = EnsureBackslash(folder);
    installation_.BackupFolder = installation_.DataFolder + "Backup\\";

    std::string unhandledError;
    TCommandResult result = TCommandResult::crFailed;
    {
        SetCursor(TCursorShape::crHourGlass);
        SetStatusText(texts::Checking);
        View().RepaintStatusBar();
        TScopeGuard restore([this] {
            SetCursor(TCursorShape::crDefault);
            SetStatusText("");
            View().RepaintStatusBar();
        });
        try {
            result = CheckInstallation();
        } catch (const std::exception& e) {
            unhandledError = e.what();
        }
    }
    if (!unhandledError.empty()) {
        View().ShowException(unhandledError);
        return TCommandResult::crFailed;
    }
    return result;
}

}  // namespace tavzip
