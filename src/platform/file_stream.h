// File streams on drive paths, with the Windows open and sharing modes.
//
// Sharing is advisory on this host: the mode is kept (ShareMode()) but no
// lock is taken, so nothing is faked.
//
// What a file stream promises its readers and writers:
// - it stands on a regular file: a folder, a pipe, a device or a link to one
//   is refused when it is opened (and opening never waits for a pipe's
//   other end);
// - Read returns fewer bytes than asked only at the end of the file; a
//   failing read of the host raises EReadError with the host's reason, so a
//   short count never stands for an error;
// - Write moves every byte or raises EWriteError with the host's reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/stream.h"

namespace tavzip {

constexpr uint16_t fmCreate = 0xFF00;
// With fmCreate: the file must be new. Whatever stands at the name, a link
// included (dangling or not), makes the creation fail; nothing is followed.
constexpr uint16_t fmExclusive = 0x0004;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// What becomes of the file when its stream is destroyed.
enum class TFileLifetime {
    flKeep,           // stays
    flDeleteOnClose,  // goes with the last handle, also when the process dies
};

class TFileStream : public TStream {
public:
    // Opens (or with fmCreate creates and truncates; with fmCreate |
    // fmExclusive creates a new file only) the file. Raises
    // EFCreateError "Cannot create file "NAME". REASON" or
    // EFOpenError "Cannot open file "NAME". REASON".
    // With flDeleteOnClose the file's name may vanish at once (this host
    // unlinks it as soon as it is open); only the open stream reaches it.
    TFileStream(const std::string& path, uint16_t mode, TFileLifetime lifetime = TFileLifetime::flKeep);
    // Creates and opens (read-write) a new file of a name not in use in
    // folder: the first three characters of prefix, a hexadecimal number
    // and ".TMP", as GetTempFileName forms them. With flDeleteOnClose the
    // file is never left behind with a name, not even by a process killed
    // right after making it. Raises EFCreateError when none can be made.
    static std::unique_ptr<TFileStream> CreateUnique(const std::string& folder, const std::string& prefix,
                                                     TFileLifetime lifetime);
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
    TFileStream(std::string path, uint16_t mode, int fd) : fileName_(std::move(path)), mode_(mode), fd_(fd) {}

    std::string fileName_;
    uint16_t mode_;
    int fd_ = -1;
};

}  // namespace tavzip
