// File streams on drive paths, with the Windows open and sharing modes.
//
// Sharing is advisory on this host: the mode is kept (ShareMode()) but no
// lock is taken, so nothing is faked.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace tavzip {

constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
    // Opens (or with fmCreate creates and truncates) the file. Raises
    // EFCreateError "Cannot create file "NAME". REASON" or
    // EFOpenError "Cannot open file "NAME". REASON".
    TFileStream(const std::string& path, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    const std::string& FileName() const { return fileName_; }
    uint16_t Mode() const { return mode_; }
    uint16_t ShareMode() const { return static_cast<uint16_t>(mode_ & 0x00F0); }

private:
    std::string fileName_;
    uint16_t mode_;
    int fd_ = -1;
};

}  // namespace tavzip
