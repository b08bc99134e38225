// The zipper component and the browser classes it is built on: the
// settings kept on the component and copied into each archive it opens,
// the writers of FileName that let one archive go and open or create the
// next, and the relays that turn the archive's notifications into the
// component's events and meter calls (design notes in zipper.h).
#include "archive/zipper.h"

#include "archive/archive_errors.h"
#include "archive/item_compression.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace tavzip {

// ---- TAbBaseBrowser ------------------------------------------------------

TAbBaseBrowser::~TAbBaseBrowser() { archive_.reset(); }

// Moves a meter slot to a new link. The old link stops sending its free notification to this
// component before the slot is overwritten, and the new link is asked to send it, so Notification
// can empty the slot when that link goes away. Passing null only empties the slot.
void TAbBaseBrowser::Link(TAbMeterLink*& slot, TAbMeterLink* link) {
    if (slot) slot->RemoveFreeNotification(this);
    slot = link;
    if (slot) slot->FreeNotification(this);
}

// Only removals matter: a meter link that is going away is forgotten, so the relays never call
// through a pointer to it. Both slots are tested separately, so one link used as both item and
// archive meter clears both.
void TAbBaseBrowser::Notification(TAbBaseComponent& component, TAbOperation operation) {
    if (operation != opRemove) return;
    if (&component == itemProgressMeter_) itemProgressMeter_ = nullptr;
    if (&component == archiveProgressMeter_) archiveProgressMeter_ = nullptr;
}

// With no archive open this throws EAbNoArchive. Otherwise the index goes straight to ItemAt,
// whose range rules apply.
TAbArchiveItem* TAbBaseBrowser::ItemByIndex(int index) const {
    if (!archive_) throw EAbNoArchive();
    return archive_->ItemAt(index);
}

void TAbBaseBrowser::SetBaseDirectory(const std::string& value) {
    // With an open archive, the stored value is read back from the archive after
    // ChangeBaseDirectory. The component then keeps whatever form the archive settled on, not the
    // raw input. Without an archive the value is kept as given and applied later by
    // ConfigureArchive.
    if (archive_) {
        archive_->ChangeBaseDirectory(value);
        baseDirectory_ = archive_->BaseDirectory();
    } else {
        baseDirectory_ = value;
    }
}

void TAbBaseBrowser::SetTempDirectory(const std::string& value) {
    // As in the setters below, the value is stored first so the next archive receives it through
    // ConfigureArchive, and it is pushed into the open archive if there is one.
    tempDirectory_ = value;
    if (archive_) archive_->TempDirectory = value;
}

void TAbBaseBrowser::SetLogFile(const std::string& value) {
    logFile_ = value;
    if (archive_) archive_->SetLogFile(value);
    // Setting a log file turns logging on, and an empty name turns it off; a later SetLogging call
    // can still override that choice.
    SetLogging(!value.empty());
}

void TAbBaseBrowser::SetLogging(bool value) {
    logging_ = value;
    if (archive_) archive_->SetLogging(value);
}

void TAbBaseBrowser::SetSpanningThreshold(int32_t value) {
    spanningThreshold_ = value;
    if (archive_) archive_->SetSpanningThreshold(value);
}

// The base browser resets nothing here; TAbCustomZipper overrides this to clear its three meters
// before a new archive is configured.
void TAbBaseBrowser::ClearMeters() {}

void TAbBaseBrowser::RelayItemProgress(TAbArchiveItem& item, uint8_t progress, bool& abort) {
    // abort starts false on every call. The meter is updated before the event runs, and the
    // handler sees the same flag and may set it.
    abort = false;
    if (itemProgressMeter_) itemProgressMeter_->ShowProgress(progress);
    if (OnArchiveItemProgress) OnArchiveItemProgress(*this, item, progress, abort);
}

void TAbBaseBrowser::RelayArchiveProgress(uint8_t progress, bool& abort) {
    abort = false;
    if (archiveProgressMeter_) archiveProgressMeter_->ShowProgress(progress);
    if (OnArchiveProgress) OnArchiveProgress(*this, progress, abort);
}

// Called after a new archive has been opened and after files have been added, so listeners can
// refresh.
void TAbBaseBrowser::RaiseChange() {
    if (OnChange) OnChange(*this);
}

void TAbBaseBrowser::RelayConfirmItem(TAbArchiveItem& item, TAbProcessType processType, bool& confirm) {
    // Each item is confirmed unless OnConfirmProcessItem sets confirm to false. The item meter is
    // cleared first, so it does not still show the previous item's progress.
    confirm = true;
    if (itemProgressMeter_) itemProgressMeter_->ClearProgress();
    if (OnConfirmProcessItem) OnConfirmProcessItem(*this, item, processType, confirm);
}

void TAbBaseBrowser::RelayLoad() {
    if (OnLoad) OnLoad(*this);
}

void TAbBaseBrowser::RelayItemFailure(TAbArchiveItem& item, TAbProcessType processType, TAbErrorClass errorClass,
                                      int32_t errorCode) {
    if (OnProcessItemFailure) OnProcessItemFailure(*this, item, processType, errorClass, errorCode);
}

void TAbBaseBrowser::AssignRequestImage(TAbRequestImageEvent handler) {
    // The handler is kept so that later archives receive it through ConfigureArchive, and it is
    // also copied into the current archive at once.
    onRequestImage_ = std::move(handler);
    if (archive_) archive_->OnRequestImage = onRequestImage_;
}

// Requires archive_ to be set; AdoptArchive calls this right after storing it. SetBaseDirectory is
// used so the archive's ChangeBaseDirectory runs and baseDirectory_ takes back the archive's form.
// Every archive notification is routed through the virtual Relay* methods, so subclasses change
// behaviour by overriding those.
void TAbBaseBrowser::ConfigureArchive() {
    TAbArchive& a = *archive_;
    a.SetSpanningThreshold(spanningThreshold_);
    a.SetLogFile(logFile_);
    a.SetLogging(logging_);
    a.TempDirectory = tempDirectory_;
    SetBaseDirectory(baseDirectory_);
    a.OnArchiveProgress = [this](TAbObject&, uint8_t p, bool& abort) { RelayArchiveProgress(p, abort); };
    a.OnArchiveItemProgress = [this](TAbObject&, TAbArchiveItem& item, uint8_t p, bool& abort) {
        RelayItemProgress(item, p, abort);
    };
    a.OnConfirmProcessItem = [this](TAbObject&, TAbArchiveItem& item, TAbProcessType type, bool& confirm) {
        RelayConfirmItem(item, type, confirm);
    };
    a.OnLoad = [this](TAbObject&) { RelayLoad(); };
    a.OnProcessItemFailure = [this](TAbObject&, TAbArchiveItem& item, TAbProcessType type, TAbErrorClass cls,
                                    int32_t code) { RelayItemFailure(item, type, cls, code); };
    a.OnRequestImage = onRequestImage_;
}

// ---- TAbCustomZipBrowser -------------------------------------------------

void TAbCustomZipBrowser::SetPassword(const std::string& value) {
    password_ = value;
    // ZipArchive() is null when no archive is open or the archive is not a TAbZipArchive; in that
    // case the password is only stored.
    if (auto* zip = ZipArchive()) zip->Password = value;
}

void TAbCustomZipBrowser::SetOnRequestLastDisk(TAbRequestDiskEvent handler) {
    onRequestLastDisk_ = std::move(handler);
    if (auto* zip = ZipArchive()) zip->OnRequestLastDisk = onRequestLastDisk_;
}

void TAbCustomZipBrowser::SetOnRequestNthDisk(TAbRequestNthDiskEvent handler) {
    onRequestNthDisk_ = std::move(handler);
    if (auto* zip = ZipArchive()) zip->OnRequestNthDisk = onRequestNthDisk_;
}

void TAbBaseBrowser::AdoptArchive(std::unique_ptr<TAbArchive> archive, bool loadDirectory) {
    archive_ = std::move(archive);
    try {
        ConfigureArchive();
        if (loadDirectory) archive_->LoadDirectory();
    } catch (...) {
        archive_.reset();
        throw;
    }
}

void TAbCustomZipBrowser::AssignRequestImage(TAbRequestImageEvent handler) {
    TAbBaseBrowser::AssignRequestImage(std::move(handler));
}

// The base settings come first. The zip-only settings are added only when the archive is a
// TAbZipArchive, which is the only kind OpenNamedArchive creates.
void TAbCustomZipBrowser::ConfigureArchive() {
    TAbBaseBrowser::ConfigureArchive();
    if (auto* zip = ZipArchive()) {
        zip->Password = password_;
        zip->OnRequestLastDisk = onRequestLastDisk_;
        zip->OnRequestNthDisk = onRequestNthDisk_;
    }
}

void TAbCustomZipBrowser::AssignFileName(const std::string& value) {
    fileName_ = value;
    if (archive_) {
        try {
            archive_->Commit();
        } catch (const std::exception&) {
        }
        // By this point fileName_ already holds the new name. With Refuse, a name that has no file
        // raises EAbUnhandledType and leaves no archive open.
        archive_.reset();
    }
    OpenNamedArchive(value, TAbMissingFile::Refuse);
}

void TAbCustomZipBrowser::OpenNamedArchive(const std::string& value, TAbMissingFile missing) {
    // The previous kind is the starting point, so an empty name keeps it; for any other name the
    // detected kind replaces it.
    TAbArchiveKind kind = archiveKind_;
    if (!value.empty()) {
        const bool exists = FileExists(value);
        if (!exists && missing == TAbMissingFile::Refuse) throw EAbUnhandledType();
        kind = DetectArchiveKind(value);
        if (exists) {
            switch (kind) {
                case TAbArchiveKind::Zip:
                case TAbArchiveKind::SpannedZip:
                case TAbArchiveKind::SelfExtractingZip:
                    // The archive is opened for reading without denying other users access, and
                    // its directory is loaded.
                    AdoptArchive(std::make_unique<TAbZipArchive>(value, fmOpenRead | fmShareDenyNone), true);
                    break;
                default: throw EAbUnhandledType();  // tar, gzip and cabinet are not handled
            }
        } else {
            // Only the plain zip kind can be created. A name detected as a spanned or
            // self-extracting zip is refused here, along with every other kind.
            if (kind != TAbArchiveKind::Zip) throw EAbUnhandledType();
            // A name with no file is made new: a link standing there (one
            // that leads nowhere is no file) fails the creation instead of
            // having the archive written wherever it points.
            AdoptArchive(std::make_unique<TAbZipArchive>(value, fmCreate | fmExclusive), false);
        }
    }
    // Reached only when nothing above threw, so a failed open keeps the previous kind and raises
    // no OnChange.
    archiveKind_ = kind;
    RaiseChange();
}

// ---- TAbCustomZipper -----------------------------------------------------

void TAbCustomZipper::SetAutoSave(bool value) {
    autoSave_ = value;
    if (archive_) archive_->AutoSave = value;
}

void TAbCustomZipper::SetCompressionMethodToUse(TAbZipSupportedMethod value) {
    compressionMethodToUse_ = value;
    // CompressionMethodToUse and DeflationOption exist only on zip archives, which is why this
    // setter goes through ZipArchive() while its neighbours use archive_.
    if (auto* zip = ZipArchive()) zip->CompressionMethodToUse = value;
}

void TAbCustomZipper::SetDeflationOption(TAbZipDeflationOption value) {
    deflationOption_ = value;
    if (auto* zip = ZipArchive()) zip->DeflationOption = value;
}

void TAbCustomZipper::SetDOSMode(bool value) {
    dosMode_ = value;
    if (archive_) archive_->DOSMode = value;
}

void TAbCustomZipper::SetStoreOptions(TAbStoreOptions value) {
    storeOptions_ = value;
    if (archive_) archive_->StoreOptions = value;
}

void TAbCustomZipper::SetOnRequestBlankDisk(TAbRequestDiskEvent handler) {
    onRequestBlankDisk_ = std::move(handler);
    if (auto* zip = ZipArchive()) zip->OnRequestBlankDisk = onRequestBlankDisk_;
}

void TAbCustomZipper::Notification(TAbBaseComponent& component, TAbOperation operation) {
    TAbCustomZipBrowser::Notification(component, operation);
    // The base call clears the two browser meters; this adds the save meter, which only the zipper
    // has.
    if (operation == opRemove && &component == archiveSaveProgressMeter_) archiveSaveProgressMeter_ = nullptr;
}

void TAbCustomZipper::ClearMeters() {
    // Called at the start of ConfigureArchive so that a new archive's meters do not show the
    // previous archive's last progress.
    if (ArchiveProgressMeter()) ArchiveProgressMeter()->ClearProgress();
    if (ItemProgressMeter()) ItemProgressMeter()->ClearProgress();
    if (archiveSaveProgressMeter_) archiveSaveProgressMeter_->ClearProgress();
}

void TAbCustomZipper::RelayConfirmSave(bool& confirm) {
    // Saving goes ahead unless OnConfirmSave sets confirm to false.
    confirm = true;
    if (OnConfirmSave) OnConfirmSave(*this, confirm);
}

void TAbCustomZipper::RelaySave() {
    if (OnSave) OnSave(*this);
}

void TAbCustomZipper::RelaySaveProgress(uint8_t progress, bool& abort) {
    // Follows the pattern of the other progress relays, for the save phase: reset abort, show the
    // save meter, then hand over to the handler.
    abort = false;
    if (archiveSaveProgressMeter_) archiveSaveProgressMeter_->ShowProgress(progress);
    if (OnArchiveSaveProgress) OnArchiveSaveProgress(*this, progress, abort);
}

void TAbCustomZipper::ConfigureArchive() {
    ClearMeters();
    TAbCustomZipBrowser::ConfigureArchive();
    TAbArchive& a = *archive_;
    a.AutoSave = autoSave_;
    a.DOSMode = dosMode_;
    a.StoreOptions = storeOptions_;
    a.OnArchiveSaveProgress = [this](TAbObject&, uint8_t p, bool& abort) { RelaySaveProgress(p, abort); };
    a.OnConfirmSave = [this](TAbObject&, bool& confirm) { RelayConfirmSave(confirm); };
    a.OnSave = [this](TAbObject&) { RelaySave(); };
    if (auto* zip = ZipArchive()) {
        zip->CompressionMethodToUse = compressionMethodToUse_;
        zip->DeflationOption = deflationOption_;
        zip->OnRequestBlankDisk = onRequestBlankDisk_;
        // The insert helpers capture nothing. They receive the sending archive and pass it to
        // InsertFileItem and InsertStreamItem, so they depend on no component state.
        zip->InsertHelper = [](TAbZipArchive& sender, TAbZipItem& item, TStream& out) {
            InsertFileItem(sender, item, out);
        };
        zip->InsertFromStreamHelper = [](TAbZipArchive& sender, TAbZipItem& item, TStream& out, TStream* in) {
            InsertStreamItem(sender, item, out, in);
        };
    }
}

void TAbCustomZipper::AssignFileName(const std::string& value) {
    if (archive_) {
        // The current archive is let go whether or not its pending changes
        // can be saved: a failed save reaches this caller once, and is not
        // tried again by every later name.
        const std::unique_ptr<TAbArchive> current = std::move(archive_);
        // fileName_ is emptied before Commit. If Commit throws, the component then names no file
        // and holds no archive, rather than still naming the old file.
        fileName_.clear();
        // A Commit exception leaves this method here: the new name is neither stored nor opened,
        // and current destroys the old archive while the stack unwinds.
        current->Commit();
    }
    fileName_ = value;
    // With Create, a name that has no file becomes a new, empty zip archive, unlike the browser's
    // Refuse.
    OpenNamedArchive(value, TAbMissingFile::Create);
}

void TAbCustomZipper::AddMatchingFiles(const std::string& mask, int32_t searchAttributes) {
    if (!archive_) throw EAbNoArchive();
    archive_->AddByMask(mask, searchAttributes);
    // Raised only when AddByMask returns normally.
    RaiseChange();
}

void TAbCustomZipper::AssignZipComment(const std::string& comment) {
    // Only zip archives carry a comment; with no zip archive open, this call does nothing.
    if (auto* zip = ZipArchive()) zip->SetZipArchiveComment(comment);
}

}  // namespace tavzip
