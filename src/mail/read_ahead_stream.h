// TIdReadAheadStream: reads its source in large blocks and hands the bytes
// out in whatever small pieces the reader asks for.
//
// The attachment encoder takes 57 bytes at a time; asking the file system for
// each of those pieces would cost one system call per base64 line. Reading
// 64 KiB ahead keeps memory flat (never the whole file) and leaves one send
// per line as the only per-line system call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace tavzip {

class TIdReadAheadStream : public TStream {
public:
    static constexpr int32_t kBlockSize = 65536;

    explicit TIdReadAheadStream(TStream& source) : source_(source), block_(kBlockSize) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Seeking drops the block read ahead.
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return source_.Size(); }

private:
    TStream& source_;
    std::vector<uint8_t> block_;
    int32_t blockFill_ = 0;  // valid bytes in block_
    int32_t blockPos_ = 0;   // bytes of block_ already handed out
};

}  // namespace tavzip
