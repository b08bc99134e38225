// LSB-first bit packing through a 16 KiB buffer (design notes in
// out_bit_stream.h).
#include "deflate/out_bit_stream.h"

#include "deflate/deflate_error.h"
#include "platform/platform_error.h"

namespace tavzip {

TAbDfOutBitStream::TAbDfOutBitStream(TStream* stream) : stream_(stream) {
    Assert(stream != nullptr,
           "TAbDfOutBitStream.Create: Cannot create a bit stream wrapping a nil stream");
}

void TAbDfOutBitStream::WriteBits(uint32_t aBits, int aCount) {
    Assert(aCount >= 1 && aCount <= 16, "TAbDfOutBitStream.WriteBits: aCount should be from 1 to 16");
    Assert((aBits >> aCount) == 0, "TAbDfOutBitStream.WriteBits: aBits has more than aCount bits");
    PutBits(aBits, aCount);
}

void TAbDfOutBitStream::AlignToByte() {
    // Bits above bitsUsed_ stay zero, so rounding the count up pads with zeros. 13 bits become 16,
    // and from 29 the count reaches 32, which PutBits(0, 0) then stores.
    bitsUsed_ = (bitsUsed_ + 7) & ~7;
    PutBits(0, 0);  // stores the word when the padding has filled it
}

void TAbDfOutBitStream::StoreWholeBytes() {
    // Bytes move one at a time rather than by words, so this works at any byte boundary and for
    // fewer than four bytes.
    while (bitsUsed_ >= 8) {
        if (position_ == kBufferSize) obsEmptyBuffer();
        buffer_[position_++] = static_cast<uint8_t>(accumulator_);
        accumulator_ >>= 8;
        bitsUsed_ -= 8;
    }
}

void TAbDfOutBitStream::WriteBuffer(const void* buffer, int32_t count) {
    Assert((bitsUsed_ & 7) == 0, "TAbDfOutBitStream.WriteBuffer: must be byte aligned");
    // Bytes still in the accumulator go first, keeping the output in order.
    StoreWholeBytes();
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t left = count > 0 ? static_cast<size_t>(count) : 0;
    while (left > 0) {
        if (position_ == kBufferSize) obsEmptyBuffer();
        size_t n = kBufferSize - position_;
        if (n > left) n = left;
        std::memcpy(buffer_ + position_, p, n);
        position_ += n;
        p += n;
        left -= n;
    }
    // The buffer is emptied even when it is not full, so the copied bytes reach the stream at
    // once.
    obsEmptyBuffer();
}

void TAbDfOutBitStream::obsEmptyBuffer() {
    if (position_ == 0) return;
    const int32_t count = static_cast<int32_t>(position_);
    if (stream_->Write(buffer_, count) != count)
        throw EAbInternalDeflateError(
            "could not write to the output stream [TAbDfInBitStream.obsEmptyBuffer]");
    position_ = 0;
}

void TAbDfOutBitStream::Close() {
    if (bitsUsed_ > 0) {
        // The last partial byte is padded with zeros: 10 bits become 16, and two bytes are stored.
        bitsUsed_ = (bitsUsed_ + 7) & ~7;
        StoreWholeBytes();
    }
    obsEmptyBuffer();
}

}  // namespace tavzip
