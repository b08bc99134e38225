// An item's compressed data written in place, through a 64 KiB buffer
// (design notes in item_data_stream.h).
#include "archive/item_data_stream.h"

#include <algorithm>
#include <cstring>

namespace tavzip {

// Positions and size count from start_ in the target; reserving the whole buffer keeps Write's
// inserts from reallocating.
TAbItemDataStream::TAbItemDataStream(TStream& target, int64_t start) : target_(target), start_(start) {
    buffer_.reserve(kBufferSize);
}

int32_t TAbItemDataStream::Read(void* buffer, int32_t count) {
    // Buffered bytes reach the target first, so a read sees everything written so far.
    Flush();
    // The bytes left in the window, at most count: size 100, position 90 and count 64 give 10; a
    // position at or past the size gives 0.
    const int32_t want = static_cast<int32_t>(std::clamp<int64_t>(size_ - position_, 0, count));
    if (want <= 0) return 0;
    try {
        target_.Seek(start_ + position_, soFromBeginning);
        const int32_t got = target_.Read(buffer, want);
        position_ += got;
        return got;
    } catch (...) {
        // The target's error is kept for TargetFailure before being raised again.
        failure_ = std::current_exception();
        throw;
    }
}

int32_t TAbItemDataStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // A write that does not continue the buffered run, as after a seek or a read, flushes and
    // starts a new run at position_, so the buffer always holds the bytes from bufferAt_ onward.
    if (position_ != bufferAt_ + static_cast<int64_t>(buffer_.size())) {
        Flush();
        bufferAt_ = position_;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t left = count;
    while (left > 0) {
        const size_t room = kBufferSize - buffer_.size();
        const size_t n = std::min(room, static_cast<size_t>(left));
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        bytes += n;
        left -= static_cast<int32_t>(n);
        // A 100000-byte write fills 65536 bytes, flushes them, then keeps 34464 buffered.
        if (buffer_.size() == kBufferSize) Flush();
    }
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
}

int64_t TAbItemDataStream::Seek(int64_t offset, int origin) {
    int64_t target = offset;
    if (origin == soFromCurrent) target += position_;
    else if (origin == soFromEnd) target += size_;
    // A position past the size is allowed; reads there return 0, and a write extends the size.
    position_ = std::max<int64_t>(target, 0);
    return position_;
}

void TAbItemDataStream::SetSize(int64_t newSize) {
    Flush();
    size_ = std::max<int64_t>(newSize, 0);
    position_ = std::min(position_, size_);
}

void TAbItemDataStream::Flush() {
    if (buffer_.empty()) return;
    try {
        target_.Seek(start_ + bufferAt_, soFromBeginning);
        target_.WriteBuffer(buffer_.data(), static_cast<int32_t>(buffer_.size()));
    } catch (...) {
        failure_ = std::current_exception();
        // The failed bytes are dropped and bufferAt_ is not advanced, so a later flush does not
        // send them again.
        buffer_.clear();
        throw;
    }
    bufferAt_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
}

}  // namespace tavzip
