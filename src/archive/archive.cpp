// The archive model: opening the archive's stream, busy sections, Commit
// and LoadDirectory with their notifications, and the class of error an
// item failure reports (design notes in archive.h).
#include "archive/archive.h"

#include <cstdio>

#include "archive/archive_errors.h"
#include "archive/path_helpers.h"
#include "archive/span_stream.h"
#include "platform/clock.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "platform/scope_guard.h"

namespace tavzip {

// The order of the tests matters: archive errors come first; a platform error with a nonzero code
// counts as I/O, unless it is a stream error, which falls through to the read, write, open and
// create classes; errorCode stays 0 for every class except the first two.
TAbErrorClass ErrorClassOf(const std::exception& error, int32_t& errorCode) {
    errorCode = 0;
    if (auto* e = dynamic_cast<const EAbException*>(&error)) {
        errorCode = e->ErrorCode();
        return ecVantrel;
    }
    auto* platform = dynamic_cast<const EPlatformError*>(&error);
    if (platform && !dynamic_cast<const EStreamError*>(&error) && platform->Code() != 0) {
        errorCode = platform->Code();
        return ecInOutError;
    }
    if (dynamic_cast<const EReadError*>(&error) || dynamic_cast<const EWriteError*>(&error)) return ecFilerError;
    if (dynamic_cast<const EFOpenError*>(&error)) return ecFileOpenError;
    if (dynamic_cast<const EFCreateError*>(&error)) return ecFileCreateError;
    return ecOther;
}

// The archive stays stInvalid until Init; progress reported by its span stream is routed to
// NotifySaveProgress, and the base directory starts at the program's folder.
TAbArchive::TAbArchive(const std::string& path, uint16_t openMode) : archivePath_(path) {
    state_ = stInvalid;
    const TAbMediaType media = DriveIsRemovable(path) ? mtRemoveable : mtLocal;
    auto span = std::make_unique<TAbSpanStream>(path, openMode, media, 0);
    span->OnProgress = [this](uint8_t progress, bool& abort) { NotifySaveProgress(progress, abort); };
    ownedStream_ = std::move(span);
    stream_ = ownedStream_.get();
    openMode_ = openMode;
    ChangeBaseDirectory(ExecutableFolder());
    Init();
}

// This archive does not own the stream (OwnsStream is false), and its base directory stays empty.
TAbArchive::TAbArchive(TStream& stream, const std::string& archiveName) : archivePath_(archiveName) {
    state_ = stInvalid;
    stream_ = &stream;
    Init();
}

// Both constructors end here, so every archive starts idle, without changes or AutoSave, and with
// item progress routed through ReportItemProgress.
void TAbArchive::Init() {
    hasChanges_ = false;
    AutoSave = false;
    StoreOptions = {};
    OnProgress = [this](uint8_t progress, bool& abort) { ReportItemProgress(progress, abort); };
    state_ = stIdle;
}

TAbArchive::~TAbArchive() {
    Items.Clear();
    logStream_.reset();
}

// The previously owned stream is destroyed, and stream_ follows the new one.
void TAbArchive::ReplaceStream(std::unique_ptr<TStream> stream) {
    ownedStream_ = std::move(stream);
    stream_ = ownedStream_.get();
}

void TAbArchive::CloseStream() {
    ownedStream_.reset();
    stream_ = nullptr;
}

void TAbArchive::CheckUsable() const {
    if (state_ == stInvalid) throw EAbNoArchive();
}

// The lock is taken before the state turns busy; EndBusy releases it last and returns to idle only
// when the state is still stBusy.
void TAbArchive::BeginBusy() {
    lock_.Lock();
    state_ = stBusy;
}

void TAbArchive::EndBusy() {
    if (state_ == stBusy) state_ = stIdle;
    lock_.Unlock();
}

void TAbArchive::Commit() {
    if (state_ == stInvalid) return;
    // An archive with no items is written even without changes, so an empty archive still reaches
    // the file.
    if (!hasChanges_ && Items.Count() > 0) return;
    BeginBusy();
    // The guard leaves the busy section even when the save is refused or WriteArchive throws;
    // changes are cleared and OnSave raised only after a successful write.
    TScopeGuard busy([this] { EndBusy(); });
    bool confirm = true;
    ConfirmSave(confirm);
    if (!confirm) return;
    WriteArchive();
    hasChanges_ = false;
    NotifySave();
}

void TAbArchive::LoadDirectory() {
    BeginBusy();
    // NotifyLoad runs even when ReadDirectory throws, and EndBusy then only unlocks, because the
    // state has already been set to idle on success.
    TScopeGuard finally([this] {
        NotifyLoad();
        EndBusy();
    });
    ReadDirectory();
    state_ = stIdle;
}

void TAbArchive::ChangeBaseDirectory(const std::string& folder) {
    std::string value = folder;
    // "C:\Data\" becomes "C:\Data", while "C:\" and a lone "\" keep their backslash; an empty
    // folder is accepted without the existence check.
    if (value.size() > 1 && value.back() == '\\' && value[value.size() - 2] != ':') value.pop_back();
    if (!value.empty() && !FolderExists(value)) throw EAbNoSuchDirectory();
    baseDirectory_ = value;
}

void TAbArchive::SetLogging(bool value) {
    logging_ = value;
    // Any open log is closed first, so turning logging off, or having no log file, leaves no log
    // stream.
    logStream_.reset();
    if (!logging_ || logFile_.empty()) return;
    try {
        logStream_ = std::make_unique<TFileStream>(logFile_, fmCreate);
    } catch (const EPlatformError&) {
        // A failure to create the log becomes an archive error carrying a fixed message.
        throw EAbException("Error creating Log File");
    }
    WriteLogLine(archivePath_ + " logging ");
}

void TAbArchive::WriteLogLine(const std::string& text) {
    if (!logStream_) return;
    const TLocalDateTime t = Now();
    char stamp[32];
    // The stamp is day/month/year hour:minute:second, appended after the text, and each line ends
    // in CRLF.
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    const std::string line = text + stamp + "\r\n";
    logStream_->WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
}

void TAbArchive::NotifyItemFailure(TAbArchiveItem& item, TAbProcessType processType, TAbErrorClass errorClass,
                                   int32_t errorCode) {
    if (OnProcessItemFailure) OnProcessItemFailure(*this, item, processType, errorClass, errorCode);
}

void TAbArchive::NotifySaveProgress(uint8_t progress, bool& abort) {
    // abort is reset before each handler, so with no handler attached the work goes on.
    abort = false;
    if (OnArchiveSaveProgress) OnArchiveSaveProgress(*this, progress, abort);
}

void TAbArchive::NotifyArchiveProgress(uint8_t progress, bool& abort) {
    abort = false;
    if (OnArchiveProgress) OnArchiveProgress(*this, progress, abort);
}

void TAbArchive::NotifyItemProgress(TAbArchiveItem* item, uint8_t progress, bool& abort) {
    abort = false;
    if (OnArchiveItemProgress && item) OnArchiveItemProgress(*this, *item, progress, abort);
}

void TAbArchive::ConfirmItem(TAbArchiveItem& item, TAbProcessType processType, bool& confirm) {
    confirm = true;
    if (OnConfirmProcessItem) OnConfirmProcessItem(*this, item, processType, confirm);
    // Only confirmed items are logged, and only while a log stream is open.
    if (!confirm || !logStream_) return;
    static const char* const kinds[] = {" added ", " deleted ", " extracted ", " freshened ",
                                        " moved ", " replaced ", "Unhandled Entity"};
    // processType indexes kinds directly, so the enum's order must match these seven texts.
    WriteLogLine(item.Name() + kinds[processType]);
}

void TAbArchive::ConfirmSave(bool& confirm) {
    confirm = true;
    if (OnConfirmSave) OnConfirmSave(*this, confirm);
}

void TAbArchive::NotifyLoad() {
    if (OnLoad) OnLoad(*this);
}

void TAbArchive::ReportItemProgress(uint8_t progress, bool& abort) {
    abort = false;
    // Progress goes to the item being processed; with none set, no item handler is called.
    NotifyItemProgress(itemInProgress_, progress, abort);
}

void TAbArchive::NotifySave() {
    if (OnSave) OnSave(*this);
}

void TAbArchive::CheckEngineProgress(uint8_t progress) {
    bool abort = false;
    if (OnProgress) OnProgress(progress, abort);
    // The hook's abort request turns into an exception that ends the running operation.
    if (abort) throw EAbAbortProgress();
}

}  // namespace tavzip
