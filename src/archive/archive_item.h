// TAbArchiveItem: one stored file of an archive and the change pending for
// it. Everything outside the item reads and writes its fields through the
// virtual accessors, so a format's item (the zip item) can keep the real
// storage in its own records.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_types.h"

namespace tavzip {

class TAbArchiveItem {
public:
    TAbArchiveItem() = default;
    virtual ~TAbArchiveItem() = default;
    TAbArchiveItem(const TAbArchiveItem&) = delete;
    TAbArchiveItem& operator=(const TAbArchiveItem&) = delete;

    virtual int32_t PackedSize() const { return packedSize_; }
    virtual uint32_t Checksum() const { return checksum_; }
    virtual uint32_t Attributes() const { return attributes_; }
    virtual std::string Name() const { return name_; }
    virtual bool EncryptedFlag() const { return encryptedFlag_; }
    virtual uint16_t DosDate() const { return dosDate_; }
    virtual uint16_t DosTime() const { return dosTime_; }
    virtual int32_t OriginalSize() const { return originalSize_; }

    virtual void SetPackedSize(int32_t value) { packedSize_ = value; }
    virtual void SetChecksum(uint32_t value) { checksum_ = value; }
    virtual void SetAttributes(uint32_t value) { attributes_ = value; }
    virtual void SetName(const std::string& value) { name_ = value; }
    virtual void SetEncryptedFlag(bool value) { encryptedFlag_ = value; }
    virtual void SetDosDate(uint16_t value) { dosDate_ = value; }
    virtual void SetDosTime(uint16_t value) { dosTime_ = value; }
    virtual void SetOriginalSize(int32_t value) { originalSize_ = value; }

    // Next item in the same hash chain; kept by TAbArchiveList only.
    TAbArchiveItem* NextInBucket = nullptr;
    TAbItemAction PendingAction = iaNone;
    // The file on disk the item is made from or compared with.
    std::string SourcePath;
    bool Marked = false;

protected:
    int32_t packedSize_ = 0;
    uint32_t checksum_ = 0;
    uint32_t attributes_ = 0;
    std::string name_;
    bool encryptedFlag_ = false;
    uint16_t dosTime_ = 0;
    uint16_t dosDate_ = 0;
    int32_t originalSize_ = 0;
};

}  // namespace tavzip
