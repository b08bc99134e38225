/*
 * Serves small reads from a 64 KiB block refilled from the source, and Seek accounts for the bytes
 * read ahead but not yet handed out.
 */
#include "mail/read_ahead_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/platform_error.h"

namespace tavzip {

int32_t TIdReadAheadStream::Read(void* buffer, int32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (blockPos_ == blockFill_) {
            // A negative read from the source is treated as its end.
            blockFill_ = std::max<int32_t>(0, source_.Read(block_.data(), kBlockSize));
            blockPos_ = 0;
            if (blockFill_ == 0) break;
        }
        const int32_t take = std::min(count - done, blockFill_ - blockPos_);
        std::memcpy(out + done, block_.data() + blockPos_, static_cast<size_t>(take));
        blockPos_ += take;
        done += take;
    }
    return done;
}

int32_t TIdReadAheadStream::Write(const void*, int32_t) { throw EStreamError("Stream is read-only"); }

int64_t TIdReadAheadStream::Seek(int64_t offset, int origin) {
    // The source stands blockFill_ - blockPos_ bytes ahead of the reader.
    const int64_t behind = blockFill_ - blockPos_;
    if (origin == soFromCurrent) {
        // After a 65536-byte fill and a 57-byte read, behind is 65479, so the reported position is
        // 57.
        if (offset == 0) return source_.Seek(0, soFromCurrent) - behind;
        // A relative seek is taken back by the unread bytes, because the source stands that far
        // ahead.
        offset -= behind;
    }
    blockFill_ = 0;
    blockPos_ = 0;
    return source_.Seek(offset, origin);
}

}  // namespace tavzip
