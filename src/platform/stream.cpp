/*
 * Provides TStream's shared operations on top of the three virtual ones (Read, Write, Seek): size
 * by seeking, all-or-nothing reads and writes, and chunked copying. It also implements
 * TMemoryStream over a byte vector with a separate position. That position may lie past the end;
 * the next Write fills the gap with zeros.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/platform_error.h"

namespace tavzip {

// Saves the position, seeks to the end to measure, then restores the position. The size is
// whatever Seek reports for the end.
int64_t TStream::Size() {
    const int64_t here = Seek(0, soFromCurrent);
    const int64_t end = Seek(0, soFromEnd);
    Seek(here, soFromBeginning);
    return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream does not support SetSize"); }

void TStream::ReadBuffer(void* buffer, int32_t count) {
    // A count of 0 or less moves nothing and never raises.
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 rewinds the source and copies its whole size.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int32_t kChunk = 64 * 1024;
    // The buffer holds at most 64 KiB. For example, 150000 bytes are copied as 65536, 65536 and
    // 18928.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, kChunk)));
    int64_t left = count;
    while (left > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, kChunk));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    const int64_t available = static_cast<int64_t>(data_.size()) - position_;
    // Reading at or past the end returns 0.
    if (count <= 0 || available <= 0) return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, available));
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const int64_t end = position_ + count;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const int64_t size = static_cast<int64_t>(data_.size());
    // Extends the vector with zeros up to the position, so the bytes after the gap are appended
    // just where they belong.
    if (position_ > size) data_.resize(static_cast<size_t>(position_));  // a gap after the end reads as zeros
    // Bytes over the old ones are copied; the rest are appended, not first
    // zeroed and then overwritten.
    const int64_t over = std::max<int64_t>(0, std::min(end, size) - position_);
    if (over > 0) std::memcpy(data_.data() + position_, bytes, static_cast<size_t>(over));
    data_.insert(data_.end(), bytes + over, bytes + count);
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
    switch (origin) {
        case soFromBeginning: position_ = offset; break;
        case soFromCurrent: position_ += offset; break;
        case soFromEnd: position_ = static_cast<int64_t>(data_.size()) + offset; break;
        default: throw EStreamError("Invalid seek origin");
    }
    // A seek before the start is clamped to 0. A seek past the end is kept as it is.
    if (position_ < 0) position_ = 0;
    return position_;
}

void TMemoryStream::SetSize(int64_t newSize) {
    // A negative size is treated as 0. A position past the new end is pulled back to it.
    data_.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
    if (position_ > newSize) position_ = newSize;
}

}  // namespace tavzip
