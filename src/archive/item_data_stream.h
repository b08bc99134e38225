// TAbItemDataStream: an item's compressed data as the save writes it, in
// place in the stream that receives the archive (the archive file itself,
// or the image of a rewrite).
//
// The stream is a window of the target from the data's first byte: its
// positions and size count from there, so the insert handler sees the empty
// output stream it expects and the item's compressed size is the window's
// size. Writes gather in a 64 KiB buffer and reach the target in order;
// SetSize shortens the window only (a new start after deflating lost to
// storing), the bytes beyond are overwritten or cut by the save. Flush
// before the target is used again.
//
// A failure of the target is kept (TargetFailure) besides being raised, so
// that the save tells a failing archive file from a failing source.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/stream.h"

namespace tavzip {

class TAbItemDataStream : public TStream {
public:
    static constexpr size_t kBufferSize = 65536;

    TAbItemDataStream(TStream& target, int64_t start);
    TAbItemDataStream(const TAbItemDataStream&) = delete;
    TAbItemDataStream& operator=(const TAbItemDataStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return size_; }
    void SetSize(int64_t newSize) override;

    // Hands the buffered bytes to the target.
    void Flush();
    // The target's error met by a write, a read or a flush; null when none.
    std::exception_ptr TargetFailure() const { return failure_; }

private:
    TStream& target_;
    int64_t start_;
    int64_t position_ = 0;
    int64_t size_ = 0;
    std::vector<uint8_t> buffer_;  // bytes for the window from bufferAt_ on
    int64_t bufferAt_ = 0;
    std::exception_ptr failure_;
};

}  // namespace tavzip
