// Writing a zip archive.
//
// Two roads lead to the same bytes.
//
// In place: an archive file this archive object created (nobody else has a
// copy of it to lose) whose items up to the first change still lie where a
// rewrite would put them is finished where it stands. Those items stay;
// each new or changed item is written once, straight into the file: its
// local header, its compressed data (TAbItemDataStream), then the header
// again over the first with the sizes and CRC now known; then the central
// directory and the end record, and the file is cut after them. The old
// directory and end record, the only bytes this overwrites, are kept in
// memory first and put back if the save fails, so a failed save leaves the
// file as it was. A failing write to the file fails the save with
// EAbBadStream, "Invalid Stream" and the system's reason.
//
// Through an image: every other save (an archive opened by name, one whose
// items move, a stub, a marker, an archive on a caller's stream) builds the
// whole new archive first in a paged swap stream: unchanged items copied
// from the old file as raw compressed bytes, new and changed items
// compressed into their place in the image, dropped items left out, then
// the directory and the end record. Only when the image is complete is the
// archive file truncated and the image copied into it in one sequential
// pass; until then the file is untouched.
//
// On both roads every item's recorded local header position is restored if
// the save fails, so the archive object still describes the file on disk.
//
// One part only: an archive that would not fit on the drive (or within a
// spanning threshold) is refused as a write failure.
#include <cstring>
#include <vector>

#include "archive/archive_errors.h"
#include "archive/item_data_stream.h"
#include "archive/path_helpers.h"
#include "archive/span_stream.h"
#include "archive/virtual_memory_stream.h"
#include "archive/zip_archive.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"
#include "platform/scope_guard.h"

namespace tavzip {

namespace {

constexpr int32_t kUnlimitedSpan = 2147483647;
// The most of an old file's end that the in-place road keeps in memory to
// put back after a failure; larger ends take the image road.
constexpr int64_t kLargestKeptEnd = 1 << 20;

// Copies count bytes from source (at its position) into dest; a source that
// ends early is a damaged archive.
void CopyFromArchive(TStream& dest, TStream& source, int64_t count) {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    while (count > 0) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(buffer.size())));
        const int32_t got = source.Read(buffer.data(), want);
        if (got <= 0) throw EAbZipInvalid();
        dest.WriteBuffer(buffer.data(), got);
        count -= got;
    }
}

int64_t LocalHeaderSize(const TAbZipItem& item) {
    return 30 + static_cast<int64_t>(item.DirectoryRecord->FileName().size()) +
           static_cast<int64_t>(item.DirectoryRecord->ExtraField().size());
}

// Runs a write to the archive file; its failure becomes EAbBadStream with the
// system's reason.
template <class F>
void WriteToArchiveFile(F write) {
    try {
        write();
    } catch (const EAbBadStream&) {
        throw;
    } catch (const EAbUserAbort&) {
        throw;
    } catch (const std::exception& error) {
        throw EAbBadStream(error);
    }
}

}  // namespace

// ---- the save --------------------------------------------------------------

void TAbZipArchive::WriteArchive() {
    RefuseMultiDiskUpdate();
    ReopenNewFileForReading();
    const TSaveLayout layout = MeasureSaveLayout();
    const TItemPositions positions = RecordItemPositions();
    bool fileRewritten = false;
    TScopeGuard restore([this, &positions, &fileRewritten] {
        if (!fileRewritten) RestoreItemPositions(positions);
    });
    int64_t appendAt = 0;
    const int inPlace = ItemsInPlace(layout, appendAt);
    if (inPlace >= 0)
        WriteInPlace(layout, inPlace, appendAt);
    else
        WriteThroughImage(layout, fileRewritten);
    fileRewritten = true;
    TidyItemList();
    NotifySaveDone();
}

// An archive read or last written as a multi-part set is not updated; its
// queued changes are dropped.
void TAbZipArchive::RefuseMultiDiskUpdate() {
    if (!isMultiDisk_) return;
    for (int i = 0; i < Items.Count(); ++i)
        if (ItemAt(i)->PendingAction != iaFailed) ItemAt(i)->PendingAction = iaNone;
    hasChanges_ = false;
    throw EAbZipSpanOverwrite();
}

// A new file was opened to be created: reopen it for reading.
void TAbZipArchive::ReopenNewFileForReading() {
    auto* span = dynamic_cast<TAbSpanStream*>(&Stream());
    if (!span || !span->WritingMode()) return;
    auto reader = std::make_unique<TAbSpanStream>(ArchivePath(), fmOpenRead | fmShareDenyWrite, span->MediaType(),
                                                  SpanningThreshold());
    reader->OnProgress = [this](uint8_t progress, bool& abort) { NotifySaveProgress(progress, abort); };
    ReplaceStream(std::move(reader));
}

// The room for the archive and whether it begins with the single-part marker.
TAbZipArchive::TSaveLayout TAbZipArchive::MeasureSaveLayout() {
    TSaveLayout layout;
    driveIsRemovable_ = DriveIsRemovable(ArchivePath());
    layout.spanSize = DriveFreeSpace(ArchivePath());
    if (driveIsRemovable_) {
        layout.markerWanted = Stream().Size() == 0;
    } else {
        layout.markerWanted = SpanningThreshold() > 0;
        if (layout.markerWanted) layout.spanSize = SpanningThreshold();
    }
    if (layout.spanSize <= 0) layout.spanSize = kUnlimitedSpan;
    // The new archive reuses the old file's space.
    if (layout.spanSize != kUnlimitedSpan && SpanningThreshold() <= 0)
        layout.spanSize =
            static_cast<int32_t>(std::min<int64_t>(int64_t{layout.spanSize} + Stream().Size(), kUnlimitedSpan));
    return layout;
}

TAbZipArchive::TItemPositions TAbZipArchive::RecordItemPositions() const {
    TItemPositions positions;
    positions.reserve(static_cast<size_t>(Items.Count()));
    for (int i = 0; i < Items.Count(); ++i)
        positions.push_back({ZipItemAt(i)->DiskNumberStart(), ZipItemAt(i)->RelativeOffset()});
    return positions;
}

void TAbZipArchive::RestoreItemPositions(const TItemPositions& positions) {
    for (size_t i = 0; i < positions.size() && static_cast<int>(i) < Items.Count(); ++i) {
        ZipItemAt(static_cast<int>(i))->SetDiskNumberStart(positions[i].disk);
        ZipItemAt(static_cast<int>(i))->SetRelativeOffset(positions[i].offset);
    }
}

// The number of leading items that a save in place keeps where they are,
// with appendAt just past them; -1 when the save must go through an image.
int TAbZipArchive::ItemsInPlace(const TSaveLayout& layout, int64_t& appendAt) {
    appendAt = 0;
    if (!createdHere_ || !OwnsStream() || isExecutable_ || layout.markerWanted || SpanningThreshold() > 0) return -1;
    const int count = Items.Count();
    int kept = 0;
    for (; kept < count; ++kept) {
        const TAbZipItem& item = *ZipItemAt(kept);
        if (item.PendingAction != iaNone) break;
        if (item.DiskNumberStart() != 0 || item.RelativeOffset() != appendAt || item.PackedSize() < 0 ||
            (item.GeneralPurposeBitFlag() & 0x0008))
            return -1;
        appendAt += LocalHeaderSize(item) + item.PackedSize();
    }
    // An unchanged item after a change would have to move.
    for (int i = kept; i < count; ++i)
        if (ZipItemAt(i)->PendingAction == iaNone || ZipItemAt(i)->PendingAction == iaMove) return -1;
    const int64_t size = Stream().Size();
    if (size < appendAt || size - appendAt > kLargestKeptEnd) return -1;
    return kept;
}

// ---- in place --------------------------------------------------------------

void TAbZipArchive::WriteInPlace(const TSaveLayout& layout, int inPlace, int64_t appendAt) {
    OpenFileForWriting();
    TStream& file = Stream();
    const std::string oldEnd = ReadFileEnd(file, appendAt);
    bool finished = false;
    TScopeGuard putBack([&] {
        if (!finished) PutFileEndBack(file, appendAt, oldEnd);
    });
    WriteToArchiveFile([&] { file.Seek(appendAt, soFromBeginning); });
    TMemoryStream directory;
    WriteItems(file, inPlace, layout.spanSize, directory, true);
    WriteToArchiveFile([&] {
        WriteDirectoryAndEnd(file, directory, layout.spanSize);
        file.SetSize(file.Position());
    });
    isMultiDisk_ = false;
    finished = true;
}

// The stream a rewrite leaves: the archive file open for reading and writing
// with writers denied. The new stream opens before the old one closes, so a
// file held by another program leaves this archive as it was.
void TAbZipArchive::OpenFileForWriting() {
    if (dynamic_cast<TFileStream*>(&Stream())) return;
    ReplaceStream(std::make_unique<TFileStream>(ArchivePath(), fmOpenReadWrite | fmShareDenyWrite));
}

std::string TAbZipArchive::ReadFileEnd(TStream& file, int64_t from) {
    std::string bytes(static_cast<size_t>(file.Size() - from), '\0');
    if (!bytes.empty()) {
        file.Seek(from, soFromBeginning);
        file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    return bytes;
}

// After a failed save in place: the file as it was. The bytes put back fit
// in the room the failed save had taken.
void TAbZipArchive::PutFileEndBack(TStream& file, int64_t at, const std::string& bytes) noexcept {
    try {
        file.SetSize(at);
        file.Seek(at, soFromBeginning);
        if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    } catch (const std::exception&) {
        // The save's own error is the one reported.
    }
}

// ---- through an image ------------------------------------------------------

// fileRewritten is set once the archive file is truncated: from then on the
// items' new positions are the ones that describe it.
void TAbZipArchive::WriteThroughImage(const TSaveLayout& layout, bool& fileRewritten) {
    TAbVirtualMemoryStream image;
    image.SetSwapFileDirectory(FolderOf(MakeTempName(TempDirectory, false)));
    BeginImage(image, layout);
    TMemoryStream directory;
    Stream().Seek(0, soFromBeginning);
    WriteItems(image, 0, layout.spanSize, directory, false);
    WriteDirectoryAndEnd(image, directory, layout.spanSize);
    const int64_t imageSize = image.Position();
    isMultiDisk_ = false;
    image.Seek(0, soFromBeginning);
    CheckRoomForImage(image, imageSize);
    CopyImageIntoFile(image, imageSize, fileRewritten);
}

// The stub of an executable archive, or the single-part marker.
void TAbZipArchive::BeginImage(TStream& image, const TSaveLayout& layout) {
    if (isExecutable_ && stubSize_ > 0) {
        Stream().Seek(0, soFromBeginning);
        CopyFromArchive(image, Stream(), stubSize_);
    } else if (layout.markerWanted) {
        const uint8_t marker[4] = {0x50, 0x4B, 0x30, 0x30};
        image.WriteBuffer(marker, 4);
    }
}

// The free space measured at the start did not know the swap files: on the
// archive's drive they still hold their space while the image is copied.
// Measured again now, with them in place, so a drive that cannot take the
// copy fails here, before the file is touched, with its cause.
void TAbZipArchive::CheckRoomForImage(TAbVirtualMemoryStream& image, int64_t imageSize) {
    if (!OwnsStream()) return;
    const int32_t freeNow = DriveFreeSpace(ArchivePath());
    // Reading the image back pushes its pages still in memory out to its
    // swap file, which grows by them if it shares the drive.
    int64_t needed = imageSize;
    if (!image.SwapFileName().empty() &&
        ExpandFileName(image.SwapFileName()).substr(0, 2) == ExpandFileName(ArchivePath()).substr(0, 2))
        needed += imageSize - image.SwapFileSize();
    const int64_t available = int64_t{freeNow} + Stream().Size();
    if (freeNow >= 0 && needed > available)
        throw EAbBadStream("EAbZipStreamFull", "Not enough free space on the drive for the archive " + ArchivePath() +
                                                   ": " + std::to_string(needed) + " bytes needed, " +
                                                   std::to_string(available) + " available");
}

// Truncates the archive file and copies the image into it.
void TAbZipArchive::CopyImageIntoFile(TStream& image, int64_t imageSize, bool& fileRewritten) {
    if (!OwnsStream()) {
        fileRewritten = true;
        Stream().SetSize(0);
        Stream().Seek(0, soFromBeginning);
        Stream().CopyFrom(image, imageSize);
        return;
    }
    // The new stream opens before the old one closes, so a file held by
    // another program leaves this archive as it was.
    ReplaceStream(std::make_unique<TFileStream>(ArchivePath(), fmOpenReadWrite | fmShareDenyWrite));
    fileRewritten = true;
    WriteToArchiveFile([&] {
        Stream().SetSize(0);
        Stream().Seek(0, soFromBeginning);
        Stream().CopyFrom(image, imageSize);
    });
}

// ---- the items, the directory and the end record --------------------------

// Writes every item in list order into out at its position, the first
// inPlace of them being already there, and their directory records into
// directory; reports the archive progress after each.
void TAbZipArchive::WriteItems(TStream& out, int inPlace, int32_t spanSize, TMemoryStream& directory,
                               bool outIsArchiveFile) {
    footer_.EntriesOnDisk = 0;
    footer_.TotalEntries = 0;
    const int count = Items.Count();
    for (int i = 0; i < count; ++i) {
        TAbZipItem& item = *ZipItemAt(i);
        itemInProgress_ = &item;
        bool written = false;
        switch (item.PendingAction) {
            case iaNone:
            case iaMove:
                if (i >= inPlace) CopyItemInto(item, out);
                written = true;
                break;
            case iaAdd:
            case iaFreshen:
            case iaReplace:
            case iaStreamAdd:
                written = CompressItemOrDropIt(item, out, outIsArchiveFile);
                break;
            case iaFailed:
            case iaDelete:
                break;
        }
        if (written) {
            // Bit 3 promises a data descriptor after the data, whatever the method.
            if (i >= inPlace && (item.GeneralPurposeBitFlag() & 0x0008)) item.SaveDDToStream(out);
            footer_.EntriesOnDisk++;
            footer_.TotalEntries++;
            item.SaveCDHToStream(directory);
        }
        bool abort = false;
        NotifyArchiveProgress(Percentage((i + 1) * 9, count * 10), abort);
        if (abort) throw EAbUserAbort();
        if (out.Position() >= spanSize) throw EAbBadStream(EAbZipStreamFull());
    }
    itemInProgress_ = nullptr;
}

void TAbZipArchive::CopyItemInto(TAbZipItem& item, TStream& out) {
    TStream& archive = Stream();
    if (item.PackedSize() < 0) throw EAbZipInvalid();  // 2 GiB or more: not an archive this system wrote or reads
    archive.Seek(static_cast<int64_t>(item.RelativeOffset()), soFromBeginning);
    item.SetDiskNumberStart(0);
    item.SetRelativeOffset(static_cast<uint32_t>(out.Position()));
    TAbZipLocalFileHeader old;
    old.LoadFromStream(archive);  // signature checked; only skipped over
    item.SaveLFHToStream(out);
    if (item.PackedSize() > 0) CopyFromArchive(out, archive, item.PackedSize());
}

// Compresses the item into out; an item that cannot be compressed is dropped
// from the save and reported, and out is put back to where it began. A user
// abort ends the save, and so does a failing write to the archive file.
bool TAbZipArchive::CompressItemOrDropIt(TAbZipItem& item, TStream& out, bool outIsArchiveFile) {
    const int64_t start = out.Position();
    try {
        CompressItemInto(item, out, outIsArchiveFile);
        return true;
    } catch (const EAbUserAbort&) {
        throw;
    } catch (const std::exception& error) {
        if (outIsArchiveFile && dynamic_cast<const EAbBadStream*>(&error)) throw;
        out.Seek(start, soFromBeginning);
        item.PendingAction = iaDelete;
        ItemFailureCause = error.what();
        NotifyItemFailure(item, ptAdd, ecFileOpenError, 0);
        return false;
    }
}

// The local header, the data straight after it, then the header again with
// the sizes and CRC the insert handler found (the same length: only fixed
// fields change).
void TAbZipArchive::CompressItemInto(TAbZipItem& item, TStream& out, bool outIsArchiveFile) {
    const auto toOut = [outIsArchiveFile](auto write) {
        if (outIsArchiveFile)
            WriteToArchiveFile(write);
        else
            write();
    };
    const int64_t start = out.Position();
    item.SetDiskNumberStart(0);
    item.SetRelativeOffset(static_cast<uint32_t>(start));
    toOut([&] { item.SaveLFHToStream(out); });
    const int64_t dataStart = out.Position();
    TAbItemDataStream data(out, dataStart);
    try {
        if (item.PendingAction == iaStreamAdd) {
            if (!InsertFromStreamHelper) throw EAbZipNoInsertion();
            InsertFromStreamHelper(*this, item, data, InStream);
        } else {
            if (!InsertHelper) throw EAbZipNoInsertion();
            InsertHelper(*this, item, data);
        }
        data.Flush();
    } catch (...) {
        if (outIsArchiveFile && data.TargetFailure()) toOut([&] { std::rethrow_exception(data.TargetFailure()); });
        throw;
    }
    Assert(LocalHeaderSize(item) == dataStart - start, "CompressItemInto: the local header changed its length");
    toOut([&] {
        out.Seek(start, soFromBeginning);
        item.SaveLFHToStream(out);
        out.Seek(dataStart + item.PackedSize(), soFromBeginning);
    });
}

// The directory, then the end record; both must fit in the same single part.
void TAbZipArchive::WriteDirectoryAndEnd(TStream& out, TMemoryStream& directory, int32_t spanSize) {
    if (int64_t{spanSize} - out.Position() < directory.Size() + 512) throw EAbBadStream(EAbZipStreamFull());
    footer_.StartDiskNumber = 0;
    footer_.DirectoryOffset = static_cast<uint32_t>(out.Position());
    if (directory.Size() > 0) out.CopyFrom(directory, 0);
    footer_.DirectorySize = static_cast<uint32_t>(directory.Size());
    footer_.DiskNumber = 0;
    footer_.SaveToStream(out);
}

// ---- after a save ----------------------------------------------------------

// Dropped items leave the list; every other kept item has nothing pending.
void TAbZipArchive::TidyItemList() {
    for (int i = Items.Count() - 1; i >= 0; --i) {
        TAbArchiveItem* item = ItemAt(i);
        if (item->PendingAction == iaDelete)
            Items.Delete(i);
        else if (item->PendingAction != iaFailed)
            item->PendingAction = iaNone;
    }
}

void TAbZipArchive::NotifySaveDone() {
    bool ignored = false;
    NotifySaveProgress(100, ignored);
    NotifyArchiveProgress(100, ignored);
}

}  // namespace tavzip
