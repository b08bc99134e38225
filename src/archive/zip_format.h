// The zip records this system reads and writes: local and central directory
// file headers, the end of central directory record and the data descriptor,
// with the search for the end record and the tests that recognise a zip file.
//
// All fields are little-endian. A record must be present in full: one with a
// wrong signature, or cut short in its fixed part or in a variable part
// (name, extra field, comment), is refused as not a zip.
//
// The end record is found by a quick look at the last 22 bytes (an archive
// without comment) and otherwise by a backwards window search whose windows
// double from 512 bytes up to 64 KiB and overlap by 21 bytes, so that every
// position is examined once. A candidate is accepted only when its comment
// fits in the bytes that follow it; within one window, candidates are tried
// from the end backwards, so a signature inside a comment does not hide the
// real record in front of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace tavzip {

constexpr uint32_t AbZipLocalFileHeaderSignature = 0x04034B50;
constexpr uint32_t AbZipCentralDirectorySignature = 0x02014B50;
constexpr uint32_t AbZipEndCentralDirectorySignature = 0x06054B50;
constexpr uint32_t AbZipSpannedSetSignature = 0x08074B50;
constexpr uint32_t AbZipPossiblySpannedSignature = 0x30304B50;

constexpr int32_t AbZipEndRecordSize = 22;
constexpr int32_t AbZipLocalHeaderFixedSize = 30;
constexpr int32_t AbZipDirectoryHeaderFixedSize = 46;

// Longest stored name accepted from an archive read from disk.
constexpr size_t AbMaxStoredNameLength = 263;

// The fields both file headers share, in the order of the local header.
class TAbZipFileHeader {
public:
    explicit TAbZipFileHeader(uint32_t expectedSignature) : validSignature_(expectedSignature) {}
    virtual ~TAbZipFileHeader() = default;

    // Reads the record at the stream's position; raises EAbZipInvalid when the
    // signature read differs from the expected one or a variable part is cut
    // short.
    virtual void LoadFromStream(TStream& stream);
    // Writes the expected signature, the fields and the variable parts.
    virtual void SaveToStream(TStream& stream) const;

    bool IsValid() const { return Signature == validSignature_; }
    bool IsEncrypted() const { return (GeneralPurposeBitFlag & 1) != 0; }

    // Method: the low byte of the 16-bit field; written back AND 0x7F.
    uint8_t CompressionMethod() const { return static_cast<uint8_t>(compressionMethod_ & 0xFF); }
    void SetCompressionMethod(uint8_t method) { compressionMethod_ = static_cast<uint16_t>(method & 0x7F); }

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name);
    const std::string& ExtraField() const { return extraField_; }
    void SetExtraField(const std::string& extra);
    uint16_t FileNameLength() const { return static_cast<uint16_t>(fileName_.size()); }
    uint16_t ExtraFieldLength() const { return static_cast<uint16_t>(extraField_.size()); }

    uint32_t Signature = 0;  // as read
    uint16_t VersionNeededToExtract = 0;
    uint16_t GeneralPurposeBitFlag = 0;
    uint16_t LastModFileTime = 0;
    uint16_t LastModFileDate = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;

protected:
    uint32_t validSignature_;
    uint16_t compressionMethod_ = 0;
    std::string fileName_;
    std::string extraField_;
};

class TAbZipLocalFileHeader : public TAbZipFileHeader {
public:
    TAbZipLocalFileHeader() : TAbZipFileHeader(AbZipLocalFileHeaderSignature) {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
};

class TAbZipDirectoryFileHeader : public TAbZipFileHeader {
public:
    TAbZipDirectoryFileHeader() : TAbZipFileHeader(AbZipCentralDirectorySignature) {}
    // Also refuses a stored name longer than AbMaxStoredNameLength.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;

    const std::string& FileComment() const { return fileComment_; }
    void SetFileComment(const std::string& comment);

    uint16_t VersionMadeBy = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalFileAttributes = 0;
    uint32_t ExternalFileAttributes = 0;
    uint32_t RelativeOffset = 0;  // of the local header, within its part

private:
    std::string fileComment_;
};

// The end of central directory record.
class TAbZipDirectoryFileFooter {
public:
    void LoadFromStream(TStream& stream);  // EAbZipInvalid on a wrong signature
    void SaveToStream(TStream& stream) const;
    bool IsValid() const { return Signature == AbZipEndCentralDirectorySignature; }

    const std::string& ZipfileComment() const { return comment_; }
    void SetZipfileComment(const std::string& comment);

    uint32_t Signature = 0;  // as read
    uint16_t DiskNumber = 0;
    uint16_t StartDiskNumber = 0;
    uint16_t EntriesOnDisk = 0;
    uint16_t TotalEntries = 0;
    uint32_t DirectorySize = 0;
    uint32_t DirectoryOffset = 0;

private:
    std::string comment_;
};

class TAbZipDataDescriptor {
public:
    void SaveToStream(TStream& stream) const;  // 12 bytes, no signature
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
};

// Offset of the end record, the stream left positioned at it; -1 (position
// restored) when there is none.
int64_t FindEndRecord(TStream& stream);
// 0 not a zip, 1 a zip, 2 the first part of a multi-part zip. Position kept.
int VerifyZip(TStream& stream);
// 3 for a zip behind an executable stub ("MZ" or "\x7F" "ELF"), else 0.
int VerifySelfExtracting(TStream& stream);

}  // namespace tavzip
