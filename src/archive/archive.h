// TAbArchive: the in-memory picture of one archive file.
//
// An archive is an ordered item list plus the settings that decide how files
// become items (store options, base directory) and when the file is written
// back (AutoSave, Commit), and the notifications raised on the way. A change
// is queued on an item as its PendingAction; Commit hands the whole list to
// the format's WriteArchive, which applies every pending change at once.
// The format (the zip archive) supplies MakeItem, MakeStoredName,
// ReadDirectory and WriteArchive.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "archive/archive_list.h"
#include "archive/archive_types.h"
#include "archive/pad_lock.h"
#include "platform/stream.h"

namespace tavzip {

class TFileStream;

// The error class and code that an item failure notification carries for an
// exception: archive errors give ecVantrel and their own code, host errors
// with a system error number ecInOutError and that number, stream read and
// write errors ecFilerError, file open and create failures ecFileOpenError
// and ecFileCreateError, anything else ecOther.
TAbErrorClass ErrorClassOf(const std::exception& error, int32_t& errorCode);

class TAbArchive : public TAbObject {
public:
    // Opens the archive's own stream on path with the Windows open mode (see
    // TAbSpanStream). The directory is not read: the owner calls
    // LoadDirectory for an existing file.
    TAbArchive(const std::string& path, uint16_t openMode);
    // An archive on a caller's stream, which it does not own.
    TAbArchive(TStream& stream, const std::string& archiveName);
    ~TAbArchive() override;  // never saves
    TAbArchive(const TAbArchive&) = delete;
    TAbArchive& operator=(const TAbArchive&) = delete;

    // Items.
    int Count() const { return Items.Count(); }
    TAbArchiveItem* ItemAt(int index) const { return Items.ItemAt(index); }
    int IndexOfName(const std::string& name) const { return Items.IndexOfName(name); }

    // Adding and changing items; each queues a change and, with AutoSave,
    // commits it at once.
    void AddByMask(const std::string& mask, int32_t searchAttributes);
    void AddByMaskExcluding(const std::string& mask, const std::string& exclusionMask, int32_t searchAttributes);
    void AddItem(std::unique_ptr<TAbArchiveItem> item);
    void FreshenItem(TAbArchiveItem& item);
    void FreshenItemAt(int index);
    void ReplaceItem(TAbArchiveItem& item);
    void ReplaceItemAt(int index);
    void RenameItem(TAbArchiveItem& item, const std::string& newName);

    // Writes the archive when it has unsaved changes or holds no items.
    void Commit();
    // Reads the directory of the existing file.
    void LoadDirectory();

    // Drops a trailing "\" (except after a drive colon); raises
    // EAbNoSuchDirectory for a folder that does not exist.
    void ChangeBaseDirectory(const std::string& folder);
    const std::string& BaseDirectory() const { return baseDirectory_; }

    const std::string& LogFile() const { return logFile_; }
    void SetLogFile(const std::string& value) { logFile_ = value; }
    bool Logging() const { return logging_; }
    void SetLogging(bool value);

    virtual int32_t SpanningThreshold() const { return spanningThreshold_; }
    virtual void SetSpanningThreshold(int32_t value) { spanningThreshold_ = value; }

    const std::string& ArchivePath() const { return archivePath_; }
    TAbArchiveState State() const { return state_; }
    bool HasChanges() const { return hasChanges_; }
    bool IsMultiDisk() const { return isMultiDisk_; }
    TStream& Stream() { return *stream_; }
    bool OwnsStream() const { return ownedStream_ != nullptr; }
    TAbArchiveItem* ItemInProgress() const { return itemInProgress_; }

    // Settings copied in by the zipper.
    bool AutoSave = false;
    bool DOSMode = false;
    TAbStoreOptions StoreOptions;
    std::string TempDirectory;

    // The message of the error behind the last item failure notified (the
    // notification itself carries only an error class and code), so that a
    // caller can tell the user why an item was left out.
    std::string ItemFailureCause;

    // Notifications.
    TAbArchiveItemFailureEvent OnProcessItemFailure;
    TAbArchiveProgressEvent OnArchiveProgress;
    TAbArchiveProgressEvent OnArchiveSaveProgress;
    TAbArchiveItemProgressEvent OnArchiveItemProgress;
    TAbArchiveItemConfirmEvent OnConfirmProcessItem;
    TAbArchiveConfirmEvent OnConfirmSave;
    TAbArchiveEvent OnLoad;
    TAbArchiveEvent OnSave;
    TAbRequestImageEvent OnRequestImage;
    // Item progress hook, set at creation to ReportItemProgress.
    TAbProgressEvent OnProgress;

    virtual std::unique_ptr<TAbArchiveItem> MakeItem(const std::string& fileSpec) = 0;
    virtual std::string MakeStoredName(const std::string& fileSpec) = 0;

    virtual void NotifyItemFailure(TAbArchiveItem& item, TAbProcessType processType, TAbErrorClass errorClass,
                                   int32_t errorCode);
    virtual void NotifySaveProgress(uint8_t progress, bool& abort);
    virtual void NotifyArchiveProgress(uint8_t progress, bool& abort);
    virtual void NotifyItemProgress(TAbArchiveItem* item, uint8_t progress, bool& abort);
    virtual void ConfirmItem(TAbArchiveItem& item, TAbProcessType processType, bool& confirm);
    virtual void ConfirmSave(bool& confirm);
    virtual void NotifyLoad();
    virtual void ReportItemProgress(uint8_t progress, bool& abort);
    virtual void NotifySave();
    // Passes progress to the item progress hook (OnProgress); raises
    // EAbAbortProgress when it asks to abort.
    virtual void CheckEngineProgress(uint8_t progress);

protected:
    virtual void ReadDirectory() = 0;
    virtual void WriteArchive() = 0;

    void CheckUsable() const;
    void BeginBusy();
    void EndBusy();
    void CommitPending(TAbArchiveItem& item);
    void ResolveSourcePath(TAbArchiveItem& item);
    bool SourceChanged(TAbArchiveItem& item);
    void MarkChanged() { hasChanges_ = true; }

    // Replaces the archive's own stream (the save reopens the file).
    void ReplaceStream(std::unique_ptr<TStream> stream);
    void CloseStream();

    TAbArchiveList Items;
    TAbArchiveState state_ = stInvalid;
    bool hasChanges_ = false;
    bool isMultiDisk_ = false;
    TAbArchiveItem* itemInProgress_ = nullptr;
    uint16_t openMode_ = 0;

private:
    void Init();
    void WriteLogLine(const std::string& line);

    std::string archivePath_;
    std::string baseDirectory_;
    int32_t spanningThreshold_ = 0;
    std::string logFile_;
    bool logging_ = false;
    std::unique_ptr<TFileStream> logStream_;
    std::unique_ptr<TStream> ownedStream_;
    TStream* stream_ = nullptr;
    TAbPadLock lock_;
};

}  // namespace tavzip
