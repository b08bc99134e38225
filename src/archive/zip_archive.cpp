// The zip archive model: settings, stored names, items from files and
// reading the central directory; the save is in zip_save.cpp (design notes
// in zip_archive.h).
#include "archive/zip_archive.h"

#include <algorithm>

#include "archive/archive_errors.h"
#include "archive/path_helpers.h"
#include "archive/span_stream.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace tavzip {

namespace {
constexpr size_t kMaxPathLength = 260;
}

// createdHere_ is true only when mode holds every bit of fmCreate; any other open mode leaves it
// false.
TAbZipArchive::TAbZipArchive(const std::string& fileName, uint16_t mode)
    : TAbArchive(fileName, mode), createdHere_((mode & fmCreate) == fmCreate) {
    InitZip();
}

// An archive over a caller's stream keeps createdHere_ at its default of false.
TAbZipArchive::TAbZipArchive(TStream& stream, const std::string& archiveName) : TAbArchive(stream, archiveName) {
    InitZip();
}

// Shared by both constructors; currentDisk_ stays 0xFFFF until ReadDirectory replaces it with the
// end record's disk number.
void TAbZipArchive::InitZip() {
    CompressionMethodToUse = smBestMethod;
    StoreOptions.Include(soStripDrive);
    DeflationOption = doNormal;
    TempDirectory.clear();
    SetSpanningThreshold(0);
    currentDisk_ = 0xFFFF;
}

// The footer's setter cuts the comment to 65535 bytes so its 16-bit length field can hold it.
void TAbZipArchive::SetZipArchiveComment(const std::string& comment) {
    footer_.SetZipfileComment(comment);
    MarkChanged();
}

// Turns a source spec into a stored name: in DOSMode a relative spec is joined to BaseDirectory
// and shortened, then the drive and one leading backslash go, StoreOptions may cut the path and
// leading dots, and backslashes become slashes. Example with soStripPath: "C:\docs\a.txt" gives
// "a.txt"; without it, "docs/a.txt".
std::string TAbZipArchive::MakeStoredName(const std::string& fileSpec) {
    std::string s = fileSpec;
    if (DOSMode) {
        // find(':') != 1 means no drive letter such as "C:", and find('\\') != 0 means the spec is
        // not rooted; only such relative specs get the base folder.
        if (!BaseDirectory().empty() && s.find(':') != 1 && s.find('\\') != 0)
            s = WithTrailingBackslash(BaseDirectory()) + s;
        s = ShortPathOf(s);
    }
    // soStripDrive is switched on at every call, whatever the caller chose, and the drive part is
    // removed on the next line either way.
    StoreOptions.Include(soStripDrive);
    s = RemoveDrivePart(s);
    // Only one leading backslash goes, and a lone "\" is kept as it is.
    if (s.size() > 1 && s[0] == '\\') s.erase(0, 1);
    if (StoreOptions.Contains(soStripPath)) {
        const size_t cut = s.find_last_of("\\:");
        // The last backslash or colon marks the cut, so "dir\sub\f.txt" keeps "f.txt" and a name
        // with neither stays whole.
        if (cut != std::string::npos) s = s.substr(cut + 1);
    }
    if (StoreOptions.Contains(soRemoveDots)) s = StripLeadingDots(s);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::unique_ptr<TAbArchiveItem> TAbZipArchive::MakeItem(const std::string& fileSpec) {
    auto item = std::make_unique<TAbZipItem>();
    item->SetCompressionMethod(8);
    item->SetGeneralPurposeBitFlag(0);
    item->SetPackedSize(0);
    item->SetChecksum(0);
    item->SetVersionMadeBy(0);
    const std::string full = ExpandFileName(fileSpec);
    // Both the expanded and the given path are checked; the message quotes at most the spec's
    // first 64 characters.
    if (full.size() > kMaxPathLength || fileSpec.size() > kMaxPathLength)
        throw EAbException("Source path longer than 260 characters: " + fileSpec.substr(0, 64) + "...");
    // Any byte of 0x80 or above in the expanded path puts 0x0B in the high byte of VersionMadeBy
    // and keeps its low byte.
    if (std::any_of(full.begin(), full.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        item->SetVersionMadeBy(static_cast<uint16_t>((item->VersionMadeBy() & 0x00FF) | 0x0B00));
    item->SourcePath = full;
    // The stored name comes from the spec as given, while SourcePath holds the expanded path.
    item->SetName(MakeStoredName(fileSpec));
    item->SetRelativeOffset(0);
    return item;
}

void TAbZipArchive::ReadDirectory() {
    int32_t lowestOffset = 2147483647;
    TStream& stream = Stream();
    // An empty stream yields no items and no error, and leaves hasChanges_ and the footer
    // untouched.
    if (stream.Size() == 0) return;

    uint8_t first[4] = {0, 0, 0, 0};
    stream.Seek(0, soFromBeginning);
    stream.Read(first, 4);
    // The first two bytes "MZ" mark the archive as executable; a stream shorter than four bytes
    // leaves zeros there.
    isExecutable_ = first[0] == 0x4D && first[1] == 0x5A;
    if (dynamic_cast<TAbSpanStream*>(&stream)) driveIsRemovable_ = DriveIsRemovable(ArchivePath());
    // A multi-part set ("PK\7\8" or "PK00" first) would be read part by part
    // from removable media; this system reads single files only, so every
    // archive is searched for its end record as one file.
    const int64_t tail = FindEndRecord(stream);
    if (tail < 0) throw EAbZipInvalid();

    // FindEndRecord left the stream at the record's start, which is where the footer must load
    // from.
    footer_.LoadFromStream(stream);
    currentDisk_ = footer_.DiskNumber;
    isMultiDisk_ = footer_.DiskNumber != 0;

    stream.Seek(footer_.DirectoryOffset, soFromBeginning);
    int32_t count = 0;
    // Entries are read from DirectoryOffset up to the end record; an entry that fails its
    // signature or is cut short throws EAbZipInvalid and ends the read.
    while (stream.Position() < tail) {
        auto item = std::make_unique<TAbZipItem>();
        item->LoadFromStream(stream);
        // The lowest non-negative offset, taken as a signed 32-bit value, becomes the stub size.
        if (isExecutable_ && static_cast<int32_t>(item->RelativeOffset()) >= 0 &&
            static_cast<int32_t>(item->RelativeOffset()) < lowestOffset)
            lowestOffset = static_cast<int32_t>(item->RelativeOffset());
        item->PendingAction = iaNone;
        Items.Append(std::move(item));
        ++count;
        bool abort = false;
        // The low byte of count * 100 div total; an end record claiming no
        // entries (though records follow) reports 0.
        const int64_t total = footer_.TotalEntries;
        // Example: entry 3 of 4 reports 75; with a total of 2, entry 5 reports 250.
        NotifyArchiveProgress(total > 0 ? static_cast<uint8_t>((int64_t{count} * 100 / total) & 0xFF) : 0, abort);
        if (abort) {
            // Items appended before the abort stay in the list; only the state marks the archive
            // invalid.
            state_ = stInvalid;
            throw EAbUserAbort();
        }
    }
    bool abort = false;
    NotifyArchiveProgress(100, abort);
    // When no entry gave a usable offset, the stub size is 0.
    if (isExecutable_) stubSize_ = lowestOffset == 2147483647 ? 0 : lowestOffset;
    hasChanges_ = false;
}

}  // namespace tavzip
