// The zipper component: the front end through which the window writes
// archives.
//
// It owns at most one archive at a time. Setting FileName commits and closes
// the current archive, then opens the named file (reading its directory) or
// creates it empty, and copies the component's settings and handlers into the
// new archive. The archive's notifications come back through the Relay*
// operations, which drive the meter links and raise the component's own
// events with the component as sender.
//
// Only zip archives are handled: tar, gzip and cabinet kinds raise
// EAbUnhandledType.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_kind.h"
#include "archive/base_component.h"
#include "archive/meter_link.h"
#include "archive/zip_archive.h"

namespace tavzip {

class TAbBaseBrowser : public TAbBaseComponent {
public:
    TAbBaseBrowser() = default;
    ~TAbBaseBrowser() override;  // destroys the archive without saving

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value) { AssignFileName(value); }

    const std::string& BaseDirectory() const { return baseDirectory_; }
    void SetBaseDirectory(const std::string& value);
    const std::string& TempDirectory() const { return tempDirectory_; }
    void SetTempDirectory(const std::string& value);
    const std::string& LogFile() const { return logFile_; }
    void SetLogFile(const std::string& value);
    bool Logging() const { return logging_; }
    void SetLogging(bool value);
    int32_t SpanningThreshold() const { return spanningThreshold_; }
    void SetSpanningThreshold(int32_t value);

    TAbMeterLink* ItemProgressMeter() const { return itemProgressMeter_; }
    void SetItemProgressMeter(TAbMeterLink* link) { Link(itemProgressMeter_, link); }
    TAbMeterLink* ArchiveProgressMeter() const { return archiveProgressMeter_; }
    void SetArchiveProgressMeter(TAbMeterLink* link) { Link(archiveProgressMeter_, link); }

    TAbArchiveKind ArchiveKind() const { return archiveKind_; }
    bool ForceKind = false;

    // The open archive (none until FileName is set), and its items.
    TAbArchive* Archive() const { return archive_.get(); }
    int Count() const { return archive_ ? archive_->Count() : 0; }
    virtual TAbArchiveItem* ItemByIndex(int index) const;

    TAbArchiveProgressEvent OnArchiveProgress;
    TAbArchiveItemProgressEvent OnArchiveItemProgress;
    TAbArchiveEvent OnChange;
    TAbArchiveItemConfirmEvent OnConfirmProcessItem;
    TAbArchiveEvent OnLoad;
    TAbArchiveItemFailureEvent OnProcessItemFailure;

    const TAbRequestImageEvent& OnRequestImage() const { return onRequestImage_; }
    void SetOnRequestImage(TAbRequestImageEvent handler) { AssignRequestImage(std::move(handler)); }

protected:
    virtual void ClearMeters();
    virtual void RelayItemProgress(TAbArchiveItem& item, uint8_t progress, bool& abort);
    virtual void RelayArchiveProgress(uint8_t progress, bool& abort);
    virtual void RaiseChange();
    virtual void RelayConfirmItem(TAbArchiveItem& item, TAbProcessType processType, bool& confirm);
    virtual void RelayLoad();
    virtual void RelayItemFailure(TAbArchiveItem& item, TAbProcessType processType, TAbErrorClass errorClass,
                                  int32_t errorCode);
    virtual void AssignRequestImage(TAbRequestImageEvent handler);
    virtual void ConfigureArchive();
    virtual void AssignFileName(const std::string& value) = 0;
    // Takes archive as the component's own, copies the settings into it and,
    // with loadDirectory, reads its directory; on any failure the archive is
    // released again and the error passes on.
    void AdoptArchive(std::unique_ptr<TAbArchive> archive, bool loadDirectory);

    void Notification(TAbBaseComponent& component, TAbOperation operation) override;
    void Link(TAbMeterLink*& slot, TAbMeterLink* link);

    std::unique_ptr<TAbArchive> archive_;
    std::string fileName_;
    TAbArchiveKind archiveKind_ = TAbArchiveKind::Unknown;
    TAbRequestImageEvent onRequestImage_;

private:
    std::string baseDirectory_;
    std::string tempDirectory_;
    std::string logFile_;
    bool logging_ = false;
    int32_t spanningThreshold_ = 0;
    TAbMeterLink* itemProgressMeter_ = nullptr;
    TAbMeterLink* archiveProgressMeter_ = nullptr;
};

class TAbCustomZipBrowser : public TAbBaseBrowser {
public:
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& value);
    const TAbRequestDiskEvent& OnRequestLastDisk() const { return onRequestLastDisk_; }
    void SetOnRequestLastDisk(TAbRequestDiskEvent handler);
    const TAbRequestNthDiskEvent& OnRequestNthDisk() const { return onRequestNthDisk_; }
    void SetOnRequestNthDisk(TAbRequestNthDiskEvent handler);
    // Whether gzip files holding a tar are treated as tar (not used: only
    // zip archives are handled).
    bool TarAutoHandle = false;

    TAbZipArchive* ZipArchive() const { return dynamic_cast<TAbZipArchive*>(archive_.get()); }

protected:
    void AssignRequestImage(TAbRequestImageEvent handler) override;
    void ConfigureArchive() override;
    // The browser's own writer: errors of the old archive's Commit are
    // ignored, and only existing zip files are opened.
    void AssignFileName(const std::string& value) override;

    // What a writer of FileName does with a name that has no file.
    enum class TAbMissingFile { Refuse, Create };
    // The part both writers share, once the old archive is let go and the
    // name stored: an existing zip file is opened and its directory read;
    // a name with no file raises EAbUnhandledType (Refuse) or becomes a new,
    // empty zip archive on disk (Create). Other kinds raise EAbUnhandledType.
    // An empty name opens nothing. Then the kind is remembered and OnChange
    // raised.
    void OpenNamedArchive(const std::string& value, TAbMissingFile missing);

    std::string password_;
    TAbRequestDiskEvent onRequestLastDisk_;
    TAbRequestNthDiskEvent onRequestNthDisk_;
};

class TAbCustomZipper : public TAbCustomZipBrowser {
public:
    TAbCustomZipper() = default;

    bool AutoSave() const { return autoSave_; }
    void SetAutoSave(bool value);
    TAbZipSupportedMethod CompressionMethodToUse() const { return compressionMethodToUse_; }
    void SetCompressionMethodToUse(TAbZipSupportedMethod value);
    TAbZipDeflationOption DeflationOption() const { return deflationOption_; }
    void SetDeflationOption(TAbZipDeflationOption value);
    bool DOSMode() const { return dosMode_; }
    void SetDOSMode(bool value);
    TAbStoreOptions StoreOptions() const { return storeOptions_; }
    void SetStoreOptions(TAbStoreOptions value);

    TAbMeterLink* ArchiveSaveProgressMeter() const { return archiveSaveProgressMeter_; }
    void SetArchiveSaveProgressMeter(TAbMeterLink* link) { Link(archiveSaveProgressMeter_, link); }

    // Adds the files matching mask (attributes as the directory search takes
    // them) to the open archive; EAbNoArchive when none is open.
    void AddMatchingFiles(const std::string& mask, int32_t searchAttributes);
    // Sets the zip archive's comment.
    virtual void AssignZipComment(const std::string& comment);

    TAbArchiveProgressEvent OnArchiveSaveProgress;
    TAbArchiveConfirmEvent OnConfirmSave;
    TAbArchiveEvent OnSave;
    const TAbRequestDiskEvent& OnRequestBlankDisk() const { return onRequestBlankDisk_; }
    void SetOnRequestBlankDisk(TAbRequestDiskEvent handler);

protected:
    void ClearMeters() override;
    void ConfigureArchive() override;
    void AssignFileName(const std::string& value) override;
    virtual void RelayConfirmSave(bool& confirm);
    virtual void RelaySave();
    virtual void RelaySaveProgress(uint8_t progress, bool& abort);
    void Notification(TAbBaseComponent& component, TAbOperation operation) override;

private:
    bool autoSave_ = false;
    TAbZipSupportedMethod compressionMethodToUse_ = smBestMethod;
    TAbZipDeflationOption deflationOption_ = doNormal;
    bool dosMode_ = false;
    TAbStoreOptions storeOptions_{soStripDrive, soRemoveDots};
    TAbMeterLink* archiveSaveProgressMeter_ = nullptr;
    TAbRequestDiskEvent onRequestBlankDisk_;
};

class TAbZipper : public TAbCustomZipper {
public:
    TAbZipper() = default;
};

}  // namespace tavzip
