// Writing a zip archive.
//
// The whole new archive (the image) is built first in a paged swap stream:
// unchanged items are copied from the old file as raw compressed bytes,
// new and changed items are compressed by the insert handler into a swap
// stream of their own (so their sizes are known before the local header is
// written and the image is never sought back), dropped items are left out,
// then the central directory (collected in memory) and the end record
// follow. Only when the image is complete is the archive file truncated and
// the image copied into it in one sequential pass; until then the file is
// untouched, and every item's recorded local header position is restored if
// the save fails, so the archive object still describes the file on disk.
//
// One part only: an image that would not fit on the drive (or within a
// spanning threshold) is refused as a write failure before the file is
// touched.
#include <cstring>
#include <vector>

#include "archive/archive_errors.h"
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

}  // namespace

void TAbZipArchive::CopyItemInto(TAbZipItem& item, TStream& image) {
    TStream& archive = Stream();
    if (item.PackedSize() < 0) throw EAbZipInvalid();  // 2 GiB or more: not an archive this system wrote or reads
    archive.Seek(static_cast<int64_t>(item.RelativeOffset()), soFromBeginning);
    item.SetDiskNumberStart(0);
    item.SetRelativeOffset(static_cast<uint32_t>(image.Position()));
    TAbZipLocalFileHeader old;
    old.LoadFromStream(archive);  // signature checked; only skipped over
    item.SaveLFHToStream(image);
    if (item.PackedSize() > 0) CopyFromArchive(image, archive, item.PackedSize());
}

void TAbZipArchive::CompressItemInto(TAbZipItem& item, TStream& image, const std::string& swapFolder) {
    const int64_t start = image.Position();
    item.SetDiskNumberStart(0);
    item.SetRelativeOffset(static_cast<uint32_t>(start));
    TAbVirtualMemoryStream itemStream;
    itemStream.SetSwapFileDirectory(swapFolder);
    if (item.PendingAction == iaStreamAdd) {
        if (!InsertFromStreamHelper) throw EAbZipNoInsertion();
        InsertFromStreamHelper(*this, item, itemStream, InStream);
    } else {
        if (!InsertHelper) throw EAbZipNoInsertion();
        InsertHelper(*this, item, itemStream);
    }
    item.SaveLFHToStream(image);
    if (itemStream.Size() > 0) {
        itemStream.Seek(0, soFromBeginning);
        image.CopyFrom(itemStream, itemStream.Size());
    }
}

void TAbZipArchive::WriteArchive() {
    if (isMultiDisk_) {
        for (int i = 0; i < Items.Count(); ++i)
            if (ItemAt(i)->PendingAction != iaFailed) ItemAt(i)->PendingAction = iaNone;
        hasChanges_ = false;
        throw EAbZipSpanOverwrite();
    }

    // A new file was opened to be created: reopen it for reading.
    if (auto* span = dynamic_cast<TAbSpanStream*>(&Stream()); span && span->WritingMode()) {
        auto reader = std::make_unique<TAbSpanStream>(ArchivePath(), fmOpenRead | fmShareDenyWrite,
                                                      span->MediaType(), SpanningThreshold());
        reader->OnProgress = [this](uint8_t progress, bool& abort) { NotifySaveProgress(progress, abort); };
        ReplaceStream(std::move(reader));
    }

    driveIsRemovable_ = DriveIsRemovable(ArchivePath());
    int32_t spanSize = DriveFreeSpace(ArchivePath());
    bool markerWanted;
    if (driveIsRemovable_) {
        markerWanted = Stream().Size() == 0;
    } else {
        markerWanted = SpanningThreshold() > 0;
        if (markerWanted) spanSize = SpanningThreshold();
    }
    if (spanSize <= 0) spanSize = kUnlimitedSpan;
    // The rewrite reuses the old file's space.
    if (spanSize != kUnlimitedSpan && SpanningThreshold() <= 0)
        spanSize = static_cast<int32_t>(std::min<int64_t>(int64_t{spanSize} + Stream().Size(), kUnlimitedSpan));

    const std::string swapFolder = FolderOf(MakeTempName(TempDirectory, false));
    TAbVirtualMemoryStream image;
    image.SetSwapFileDirectory(swapFolder);

    // Until the file is rewritten, a failure must leave every item's recorded
    // position describing the file on disk.
    struct Position {
        uint16_t disk;
        uint32_t offset;
    };
    std::vector<Position> saved;
    saved.reserve(static_cast<size_t>(Items.Count()));
    for (int i = 0; i < Items.Count(); ++i)
        saved.push_back({ZipItemAt(i)->DiskNumberStart(), ZipItemAt(i)->RelativeOffset()});
    bool fileRewritten = false;
    TScopeGuard restore([this, &saved, &fileRewritten] {
        if (fileRewritten) return;
        for (size_t i = 0; i < saved.size() && static_cast<int>(i) < Items.Count(); ++i) {
            ZipItemAt(static_cast<int>(i))->SetDiskNumberStart(saved[i].disk);
            ZipItemAt(static_cast<int>(i))->SetRelativeOffset(saved[i].offset);
        }
    });

    if (isExecutable_ && stubSize_ > 0) {
        Stream().Seek(0, soFromBeginning);
        CopyFromArchive(image, Stream(), stubSize_);
    } else if (markerWanted) {
        const uint8_t marker[4] = {0x50, 0x4B, 0x30, 0x30};
        image.WriteBuffer(marker, 4);
    }

    TMemoryStream directoryImage;
    footer_.EntriesOnDisk = 0;
    footer_.TotalEntries = 0;
    auto fitsOnePart = [&] { return image.Position() < spanSize; };
    Stream().Seek(0, soFromBeginning);

    const int count = Items.Count();
    for (int i = 0; i < count; ++i) {
        TAbZipItem& item = *ZipItemAt(i);
        itemInProgress_ = &item;
        bool written = false;
        switch (item.PendingAction) {
            case iaNone:
            case iaMove:
                CopyItemInto(item, image);
                written = true;
                break;
            case iaAdd:
            case iaFreshen:
            case iaReplace:
            case iaStreamAdd: {
                const int64_t start = image.Position();
                try {
                    CompressItemInto(item, image, swapFolder);
                    written = true;
                } catch (const EAbUserAbort&) {
                    throw;
                } catch (const std::exception&) {
                    image.Seek(start, soFromBeginning);  // drop any part of the item already written
                    item.PendingAction = iaDelete;
                    NotifyItemFailure(item, ptAdd, ecFileOpenError, 0);
                }
                break;
            }
            case iaFailed:
            case iaDelete:
                break;
        }
        if (written) {
            // Bit 3 promises a data descriptor after the data, whatever the method.
            if (item.GeneralPurposeBitFlag() & 0x0008) item.SaveDDToStream(image);
            footer_.EntriesOnDisk++;
            footer_.TotalEntries++;
            item.SaveCDHToStream(directoryImage);
        }
        bool abort = false;
        NotifyArchiveProgress(Percentage((i + 1) * 9, count * 10), abort);
        if (abort) throw EAbUserAbort();
        if (!fitsOnePart()) throw EAbBadStream(EAbZipStreamFull());
    }
    itemInProgress_ = nullptr;

    // The directory and end record must fit in the same single part.
    if (int64_t{spanSize} - image.Position() < directoryImage.Size() + 512) throw EAbBadStream(EAbZipStreamFull());

    footer_.StartDiskNumber = 0;
    footer_.DirectoryOffset = static_cast<uint32_t>(image.Position());
    if (directoryImage.Size() > 0) image.CopyFrom(directoryImage, 0);
    footer_.DirectorySize = static_cast<uint32_t>(directoryImage.Size());
    footer_.DiskNumber = 0;
    footer_.SaveToStream(image);
    const int64_t imageSize = image.Position();
    isMultiDisk_ = false;
    image.Seek(0, soFromBeginning);

    if (OwnsStream()) {
        // The new stream opens before the old one closes, so a file held by
        // another program leaves this archive as it was.
        auto file = std::make_unique<TFileStream>(ArchivePath(), fmOpenReadWrite | fmShareDenyWrite);
        ReplaceStream(std::move(file));
        fileRewritten = true;
        try {
            Stream().SetSize(0);
            Stream().Seek(0, soFromBeginning);
            Stream().CopyFrom(image, imageSize);
        } catch (const EAbUserAbort&) {
            throw;
        } catch (const std::exception& error) {
            throw EAbBadStream(error);
        }
    } else {
        fileRewritten = true;
        Stream().SetSize(0);
        Stream().Seek(0, soFromBeginning);
        Stream().CopyFrom(image, imageSize);
    }

    for (int i = Items.Count() - 1; i >= 0; --i) {
        TAbArchiveItem* item = ItemAt(i);
        if (item->PendingAction == iaDelete)
            Items.Delete(i);
        else if (item->PendingAction != iaFailed)
            item->PendingAction = iaNone;
    }
    bool ignored = false;
    NotifySaveProgress(100, ignored);
    NotifyArchiveProgress(100, ignored);
}

}  // namespace tavzip
