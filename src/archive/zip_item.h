// TAbZipItem: an archive item whose data lives in its central directory
// record, so that reading an archive and writing it back keeps every field
// (extra fields, comments, flags) exactly as another program wrote it.
#pragma once

#include <memory>

#include "archive/archive_item.h"
#include "archive/zip_format.h"

namespace tavzip {

class TAbZipItem : public TAbArchiveItem {
public:
    TAbZipItem();

    int32_t PackedSize() const override { return static_cast<int32_t>(DirectoryRecord->CompressedSize); }
    uint32_t Checksum() const override { return DirectoryRecord->CRC32; }
    uint32_t Attributes() const override { return DirectoryRecord->ExternalFileAttributes; }
    // The record's name bytes (OEM to ANSI for MS-DOS hosts: one code page here).
    std::string Name() const override;
    bool EncryptedFlag() const override { return DirectoryRecord->IsEncrypted(); }
    uint16_t DosDate() const override { return DirectoryRecord->LastModFileDate; }
    uint16_t DosTime() const override { return DirectoryRecord->LastModFileTime; }
    int32_t OriginalSize() const override { return static_cast<int32_t>(DirectoryRecord->UncompressedSize); }

    void SetPackedSize(int32_t value) override { DirectoryRecord->CompressedSize = static_cast<uint32_t>(value); }
    void SetChecksum(uint32_t value) override { DirectoryRecord->CRC32 = value; }
    void SetAttributes(uint32_t value) override { DirectoryRecord->ExternalFileAttributes = value; }
    void SetName(const std::string& value) override;
    void SetDosDate(uint16_t value) override { DirectoryRecord->LastModFileDate = value; }
    void SetDosTime(uint16_t value) override { DirectoryRecord->LastModFileTime = value; }
    void SetOriginalSize(int32_t value) override;

    uint8_t CompressionMethod() const { return DirectoryRecord->CompressionMethod(); }
    void SetCompressionMethod(uint8_t value) { DirectoryRecord->SetCompressionMethod(value); }
    uint16_t GeneralPurposeBitFlag() const { return DirectoryRecord->GeneralPurposeBitFlag; }
    void SetGeneralPurposeBitFlag(uint16_t value) { DirectoryRecord->GeneralPurposeBitFlag = value; }
    uint16_t VersionMadeBy() const { return DirectoryRecord->VersionMadeBy; }
    void SetVersionMadeBy(uint16_t value) { DirectoryRecord->VersionMadeBy = value; }
    uint16_t VersionNeededToExtract() const { return DirectoryRecord->VersionNeededToExtract; }
    void SetVersionNeededToExtract(uint16_t value) { DirectoryRecord->VersionNeededToExtract = value; }
    uint32_t RelativeOffset() const { return DirectoryRecord->RelativeOffset; }
    void SetRelativeOffset(uint32_t value) { DirectoryRecord->RelativeOffset = value; }
    uint16_t DiskNumberStart() const { return DirectoryRecord->DiskNumberStart; }
    void SetDiskNumberStart(uint16_t value) { DirectoryRecord->DiskNumberStart = value; }
    uint16_t InternalFileAttributes() const { return DirectoryRecord->InternalFileAttributes; }
    void SetInternalFileAttributes(uint16_t value) { DirectoryRecord->InternalFileAttributes = value; }
    const std::string& ExtraField() const { return DirectoryRecord->ExtraField(); }
    void SetExtraField(const std::string& value) { DirectoryRecord->SetExtraField(value); }

    // Reads the directory record at the stream's position and takes its
    // name, time and date; SourcePath becomes the name with "\" separators.
    void LoadFromStream(TStream& stream);
    // Writes a local header made from the item's record.
    void SaveLFHToStream(TStream& stream) const;
    // Writes the directory record as held.
    void SaveCDHToStream(TStream& stream) const { DirectoryRecord->SaveToStream(stream); }
    // Writes a data descriptor with the item's CRC-32 and sizes.
    void SaveDDToStream(TStream& stream) const;

    std::unique_ptr<TAbZipDirectoryFileHeader> DirectoryRecord;
};

}  // namespace tavzip
