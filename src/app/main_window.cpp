// Main window: its controls' model, start, the button rules, the drive scan
// and the archive listing.
//
// Control state lives here rather than in widgets so that the rules can be
// run and checked without a display; the view only mirrors it. Setting an
// edit's text runs its change handler only when the text differs, as the
// form framework does, so the handler chains (edtData -> UpdateButtons)
// happen exactly where the window would run them.

#include "app/main_window.h"

#include "app/build_settings.h"
#include "app/main_form_design.h"
#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"
#include "platform/scope_guard.h"

namespace tavzip {

const char* ControlName(TControl control) {
    static const char* const names[kControlCount] = {"edtID",  "edtWeb",  "edtData", "btnSFolder",
                                                     "btnCheck", "lblBU", "lblVers", "btnZip",
                                                     "btnSend", "btnWeb", "btnCopy", "btnClose"};
    return names[static_cast<int>(control)];
}

TfrmMain::TfrmMain(TMainWindowServices services)
    : services_(std::move(services)), versionInfo_(ProgramVersion()) {
    Assert(services_.View != nullptr, "TfrmMain: a view is required");
    const TLocalDateTime now = Now();
    startDate_ = TCalendarDate{now.year, now.month, now.day};

    // The form's design: texts and enabled states at start. Buttons keep
    // their designed captions on the window; only the texts of the edits
    // and labels are held here.
    for (int i = 0; i < kControlCount; ++i) {
        const TFormControl& design = FormControl(static_cast<TControl>(i));
        if (design.Kind != TControlKind::ckButton) controls_[i].Text = DesignedText(design);
        controls_[i].Enabled = design.Enabled;
    }

    // The meters tell the view what to show and let it process messages.
    for (TAbMeter* meter : {&AbMeter1_, &AbMeter2_}) {
        const TMeter which = meter == &AbMeter1_ ? TMeter::AbMeter1 : TMeter::AbMeter2;
        meter->SetUsedColor(TMainFormDesign::MeterUsedColor);
        meter->SetUnusedColor(TMainFormDesign::MeterUnusedColor);
        meter->Width = FindFormControl(which == TMeter::AbMeter1 ? "AbMeter1" : "AbMeter2")->Width;
        meter->OnRepaint = [this, which](TAbCustomMeter& m) { View().MeterChanged(which, m.Percent()); };
        meter->OnProcessMessages = [this] { View().ProcessMessages(); };
    }
    AbVCLMeterLink1_.SetMeter(&AbMeter1_);
    AbVCLMeterLink2_.SetMeter(&AbMeter2_);

    AbZipper1_.SetAutoSave(true);
    AbZipper1_.SetDOSMode(false);
    AbZipper1_.SetStoreOptions(TAbStoreOptions{soStripDrive, soStripPath, soRemoveDots, soFreshen});
    AbZipper1_.SetItemProgressMeter(&AbVCLMeterLink1_);
    AbZipper1_.SetArchiveProgressMeter(&AbVCLMeterLink2_);
    AbZipper1_.OnProcessItemFailure = [this](TAbObject&, TAbArchiveItem&, TAbProcessType, TAbErrorClass, int32_t) {
        itemFailed_ = true;
    };

    SMTP_.Port = 25;
    SMTP_.SetAuthenticationType(atNone);
    SMTP_.ReadTimeout = kMailInactivityLimitMs;
    SMTP_.WriteTimeout = kMailInactivityLimitMs;
    SMTP_.MaxLineAction = maException;
    SMTP_.OnWork = [this](TIdComponent& sender, TWorkMode mode, int32_t count) { SMTPWork(sender, mode, count); };
    SMTP_.OnWorkBegin = [this](TIdComponent&, TWorkMode, int32_t) {
        workThrottle_.Reset();
        lastWorkCount_ = 0;
    };
    SMTP_.OnWorkEnd = [this](TIdComponent&, TWorkMode) { ShowBytesSent(lastWorkCount_); };

    MailMessage_.SetEncoding(meMIME);
    MailMessage_.SetAttachmentEncoding("MIME");

    if (services_.Browser != nullptr) {
        services_.Browser->Caption = "Folder Browser";
        services_.Browser->OnSelChanged = [this](TStBrowser& sender) { StBrowserSelChanged(sender); };
    }
}

TfrmMain::~TfrmMain() {
    if (services_.Browser != nullptr) services_.Browser->OnSelChanged = nullptr;
}

// ---- controls ---------------------------------------------------------------

const std::string& TfrmMain::Text(TControl control) const { return controls_[static_cast<int>(control)].Text; }

bool TfrmMain::Enabled(TControl control) const { return controls_[static_cast<int>(control)].Enabled; }

void TfrmMain::UserEdited(TControl control, const std::string& text) { SetText(control, text); }

void TfrmMain::SetText(TControl control, const std::string& text) {
    TControlState& state = controls_[static_cast<int>(control)];
    std::string value = text;
    if (control == TControl::edtID)
        for (char& c : value)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (state.Text == value) return;
    state.Text = value;
    View().ControlChanged(control, state.Text, state.Enabled);
    if (control == TControl::edtID) {
        edtIDChange();
    } else if (control == TControl::edtData || control == TControl::edtWeb) {
        // What a check found belongs to the folder it checked, not to the
        // one the field names now.
        if (control == TControl::edtData) ForgetCheck();
        edtDataChange();
    }
}

void TfrmMain::SetEnabled(TControl control, bool enabled) {
    TControlState& state = controls_[static_cast<int>(control)];
    if (state.Enabled == enabled) return;
    state.Enabled = enabled;
    View().ControlChanged(control, state.Text, state.Enabled);
}

void TfrmMain::SetStatusText(const std::string& text) {
    statusText_ = text;
    View().StatusTextChanged(text);
}

void TfrmMain::SetCursor(TCursorShape cursor) {
    cursor_ = cursor;
    View().SetCursor(cursor);
}

TCommandContext TfrmMain::Context(TWait& wait) { return TCommandContext{installation_, View(), *this, wait}; }

void TfrmMain::ForgetCheck() {
    installation_.DetailsTitle.clear();
    installation_.BackupFolder.clear();
    installation_.MailHost.clear();
    installation_.MailPort = 25;
    installation_.MailPortProblem.clear();
    installation_.MailFrom.clear();
    installation_.MailAuthenticate = false;
    SetText(TControl::lblBU, "");
    SetText(TControl::lblVers, "");
}

void TfrmMain::ClearMeters() {
    AbMeter1_.SetPercent(0);
    AbMeter2_.SetPercent(0);
}

TLocalDateTime TfrmMain::Now() const { return services_.Clock ? services_.Clock() : tavzip::Now(); }

namespace {

// The buttons that start a command (Close stays: it asks to stop a send).
constexpr TControl kCommandButtons[] = {TControl::btnSFolder, TControl::btnCheck, TControl::btnZip,
                                        TControl::btnSend,    TControl::btnWeb,   TControl::btnCopy};

}  // namespace

TCommandResult TfrmMain::Guarded(TCommandResult (TfrmMain::*command)()) {
    if (busy_) return TCommandResult::crIgnored;
    busy_ = true;
    // Every command button is grey while the command runs (a click on one
    // would be ignored); afterwards each is as it was, and the rules run
    // then if the command ran them meanwhile.
    std::array<bool, std::size(kCommandButtons)> before{};
    for (size_t i = 0; i < before.size(); ++i) {
        before[i] = Enabled(kCommandButtons[i]);
        SetEnabled(kCommandButtons[i], false);
    }
    buttonsDue_ = false;
    TScopeGuard reset([this, before] {
        busy_ = false;
        for (size_t i = 0; i < before.size(); ++i) SetEnabled(kCommandButtons[i], before[i]);
        if (buttonsDue_) UpdateButtons();
    });
    return (this->*command)();
}

// ---- the window on screen ---------------------------------------------------

TMainWindowServices WindowServices(TMainWindowView& view, TStBrowser& browser, const TMainWindowSettings& settings,
                                   TCredentialsDialogFactory ownCredentialsDialog,
                                   TSignInPromptFactory ownSignInPrompt) {
    TMainWindowServices services;
    services.View = &view;
    services.Browser = &browser;
    services.ExecutablePath = settings.ExecutablePath;
    services.Clock = settings.Clock;
    services.Shell = settings.Shell ? settings.Shell : &HostShell();
    services.CreateCredentialsDialog =
        settings.CreateCredentialsDialog ? settings.CreateCredentialsDialog : std::move(ownCredentialsDialog);
    services.CreateSignInPrompt = settings.CreateSignInPrompt ? settings.CreateSignInPrompt : std::move(ownSignInPrompt);
    return services;
}

void TfrmMain::ShowAll() {
    for (int i = 0; i < kControlCount; ++i) {
        const auto control = static_cast<TControl>(i);
        View().ControlChanged(control, Text(control), Enabled(control));
    }
    View().CaptionChanged(caption_);
}

void TfrmMain::RunFormCreate() {
    try {
        FormCreate();
    } catch (const std::exception& e) {
        View().ShowException(e.what());
    }
}

void TfrmMain::RunClick(TCommandResult (TfrmMain::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        View().ShowException(e.what());
    }
    if (closeHeldBack_ && !busy_) {
        closeHeldBack_ = false;
        if (OnClose) OnClose();
    }
}

bool TfrmMain::RequestClose() {
    if (!busy_) return true;
    // A send is stopped first, if the user wants that; the window closes
    // when the command has returned.
    if (!Sending() || AskStopSending()) closeHeldBack_ = true;
    return false;
}

// ---- start ------------------------------------------------------------------

void TfrmMain::FormCreate() { Start(std::nullopt, true); }

TCommandResult TfrmMain::Start(const std::optional<std::string>& dataFolder, bool runCheck) {
    installation_.ArchiveList.Clear();
    ScisId.clear();
    const std::string program = services_.ExecutablePath;
    installation_.ExeFolder = program.empty() ? ExecutableFolder() : FolderOf(program);
    installation_.BackupFolder.clear();
    if (dataFolder) {
        installation_.DataFolder = *dataFolder;
    } else {
        installation_.DataFolder = FindDataFolder("Pelmark");
        if (installation_.DataFolder.empty()) installation_.DataFolder = FindDataFolder("Korvane");
    }
    if (!installation_.DataFolder.empty()) SetText(TControl::edtData, installation_.DataFolder);
    AbZipper1_.SetBaseDirectory(installation_.ExeFolder);
    AbZipper1_.SetTempDirectory(installation_.ExeFolder);
    ScanArchives();
    caption_ += "  (" + versionInfo_.FileVersion() + ")";
    // A build with placeholder addresses says so, so no school takes it for
    // the survey's copy.
    if (IsExampleBuild()) caption_ += "  (example build)";
    View().CaptionChanged(caption_);
    return runCheck ? btnCheckClick() : TCommandResult::crIgnored;
}

// ---- rules ------------------------------------------------------------------

void TfrmMain::UpdateButtons() {
    if (Text(TControl::edtData).empty()) {
        SetText(TControl::lblBU, "");
        SetText(TControl::lblVers, "");
    }
    // While a command runs its buttons stay grey; the rules run when it has
    // ended.
    if (busy_) {
        buttonsDue_ = true;
        return;
    }
    SetEnabled(TControl::btnCheck, !Text(TControl::edtData).empty());
    SetEnabled(TControl::btnZip, !ScisId.empty() && !Text(TControl::lblBU).empty());
    if (installation_.ArchiveList.Empty()) return;
    SetEnabled(TControl::btnWeb, NewestArchiveIsThisYear());
    SetEnabled(TControl::btnSend, Enabled(TControl::btnWeb) && !installation_.MailHost.empty() && !installation_.MailFrom.empty());
    SetEnabled(TControl::btnCopy, Enabled(TControl::btnWeb));
}

bool TfrmMain::NewestArchiveIsThisYear() const {
    if (installation_.ArchiveList.Empty()) return false;
    const TLocalDateTime now = Now();
    const std::string year = FormatDatePicture("yy", TCalendarDate{now.year, now.month, now.day}, false);
    return ArchiveNameOfYear(ExtractFileName(installation_.ArchiveList.Newest()), year);
}

std::string TfrmMain::FindDataFolder(const std::string& name) const {
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        const TDriveType type = GetDriveType(root);
        if (type != TDriveType::Fixed && type != TDriveType::Remote) continue;
        const std::string candidate = root + name;
        if (FileExists(candidate + "\\Backup\\$Details.txt") && FileExists(candidate + "\\PelUtil.exe"))
            return candidate;
    }
    return {};
}

void TfrmMain::ScanArchives() {
    if (installation_.ExeFolder.empty()) return;
    std::string folder = installation_.ExeFolder;
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    // The listing runs in the program's folder; a folder that cannot be made
    // current still lists, by its full name.
    const std::string previous = GetCurrentDir();
    SetCurrentDir(folder);
    TScopeGuard restore([&previous] {
        if (!previous.empty()) SetCurrentDir(previous);
    });
    TDirectorySearch search(EnsureBackslash(folder) + "*", faAnyFile);
    TSearchRec entry;
    while (search.Next(entry))
        if (IsArchiveName(entry) && ArchiveStampExists(entry.Name)) installation_.ArchiveList.Add(EnsureBackslash(folder) + entry.Name);
}

// ---- small handlers ---------------------------------------------------------

void TfrmMain::edtIDChange() {
    ScisId = Text(TControl::edtID);
    UpdateButtons();
}

void TfrmMain::edtDataChange() { UpdateButtons(); }

void TfrmMain::btnCloseClick() {
    if (OnClose) OnClose();
}

std::string TfrmMain::GroupThousands(int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative) digits.erase(0, 1);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

void TfrmMain::SMTPWork(TIdComponent&, TWorkMode, int32_t AWorkCount) {
    lastWorkCount_ = AWorkCount;
    if (workThrottle_.Due(std::chrono::steady_clock::now())) ShowBytesSent(AWorkCount);
}

void TfrmMain::ShowBytesSent(int32_t count) {
    SetStatusText(texts::BytesSent + GroupThousands(count));
    View().RepaintStatusBar();
}

void TfrmMain::StBrowserSelChanged(TStBrowser& Sender) { SetStatusText(Sender.SelectedFolder); }

TCommandResult TfrmMain::btnCheckClick() { return Guarded(&TfrmMain::CheckDataFolder); }
TCommandResult TfrmMain::btnZipClick() { return Guarded(&TfrmMain::ZipFiles); }
TCommandResult TfrmMain::btnSendClick() { return Guarded(&TfrmMain::SendMail); }
TCommandResult TfrmMain::btnCopyClick() { return Guarded(&TfrmMain::CopyFile); }
TCommandResult TfrmMain::btnSFolderClick() { return Guarded(&TfrmMain::SelectFolder); }

}  // namespace tavzip
