// The zip item: its fields kept in its central directory record, and its
// local header and data descriptor written from there (design notes in
// zip_item.h).
#include "archive/zip_item.h"

#include <algorithm>

#include "platform/file_system.h"

namespace tavzip {

TAbZipItem::TAbZipItem() : DirectoryRecord(std::make_unique<TAbZipDirectoryFileHeader>()) {}

std::string TAbZipItem::Name() const {
    const std::string& raw = DirectoryRecord->FileName();
    // Only a host byte of zero in the high byte of VersionMadeBy converts the name; for example
    // 0x0314 has host byte 3, so the raw bytes are returned.
    if ((DirectoryRecord->VersionMadeBy >> 8) == 0) return OemToAnsi(raw);
    return raw;
}

void TAbZipItem::SetName(const std::string& value) {
    // name_ keeps the value as given, but Name() reads the record, so the record's copy is the one
    // callers see.
    name_ = value;
    DirectoryRecord->SetFileName(value);
}

void TAbZipItem::SetOriginalSize(int32_t value) {
    originalSize_ = value;
    // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF and OriginalSize() gives back
    // -1.
    DirectoryRecord->UncompressedSize = static_cast<uint32_t>(value);
}

void TAbZipItem::LoadFromStream(TStream& stream) {
    DirectoryRecord->LoadFromStream(stream);
    // name_ takes the stored bytes unconverted, while SourcePath below uses the converted Name().
    name_ = DirectoryRecord->FileName();
    dosTime_ = DirectoryRecord->LastModFileTime;
    dosDate_ = DirectoryRecord->LastModFileDate;
    SourcePath = Name();
    std::replace(SourcePath.begin(), SourcePath.end(), '/', '\\');
    PendingAction = iaNone;
    Marked = false;
}

void TAbZipItem::SaveLFHToStream(TStream& stream) const {
    TAbZipLocalFileHeader header;
    header.VersionNeededToExtract = DirectoryRecord->VersionNeededToExtract;
    header.GeneralPurposeBitFlag = DirectoryRecord->GeneralPurposeBitFlag;
    // Passing through SetCompressionMethod keeps only the low 7 bits, so a method of 0x88 is
    // written as 0x08.
    header.SetCompressionMethod(DirectoryRecord->CompressionMethod());
    header.LastModFileTime = DosTime();
    header.LastModFileDate = DosDate();
    header.CRC32 = Checksum();
    header.CompressedSize = static_cast<uint32_t>(PackedSize());
    header.UncompressedSize = static_cast<uint32_t>(OriginalSize());
    header.SetFileName(DirectoryRecord->FileName());
    header.SetExtraField(DirectoryRecord->ExtraField());
    header.SaveToStream(stream);
}

void TAbZipItem::SaveDDToStream(TStream& stream) const {
    TAbZipDataDescriptor descriptor;
    // These are the same record fields the local header takes.
    descriptor.CRC32 = Checksum();
    descriptor.CompressedSize = static_cast<uint32_t>(PackedSize());
    descriptor.UncompressedSize = static_cast<uint32_t>(OriginalSize());
    descriptor.SaveToStream(stream);
}

}  // namespace tavzip
