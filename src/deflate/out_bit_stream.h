// Bit output in deflate's order: least significant bit first.
//
// Bits gather in an accumulator above the bits already there; each full 32
// bits go to a 16384-byte buffer as four bytes, lowest first, and the buffer
// goes to the output stream when full, so the stream sees few, large
// writes. (The accumulator is 64 bits wide here so that a code and its
// extra bits can go in together; the bytes are the same.) Close writes the
// last partial byte and empties the buffer; the output is complete only
// after it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/stream.h"

namespace tavzip {

// Each full 32 bits are stored as the host lays out a word, which is
// deflate's byte order (the lowest byte first) only on a little-endian
// host; a build for any other stops here instead of writing wrong output.
static_assert(std::endian::native == std::endian::little, "the bit stream stores words little-endian");

class TAbDfOutBitStream {
public:
    explicit TAbDfOutBitStream(TStream* stream);
    TAbDfOutBitStream(const TAbDfOutBitStream&) = delete;
    TAbDfOutBitStream& operator=(const TAbDfOutBitStream&) = delete;

    // aCount 1..16, aBits below 2^aCount.
    void WriteBits(uint32_t aBits, int aCount);
    // Unchecked: aCount 0..32, aBits below 2^aCount.
    void PutBits(uint32_t bits, int count) {
        TRun run(*this);
        run.PutBits(bits, count);
        run.Finish();
    }
    // Puts with the accumulator, its bit count and the buffer position held
    // in locals, for a long run of them (the token encoders): the stream's
    // own fields could be changed by any store into its buffer, so a
    // compiler reloads them after each one. The stream is not to be used
    // while a run is open; Finish hands the state back.
    class TRun {
    public:
        explicit TRun(TAbDfOutBitStream& stream)
            : stream_(stream), accumulator_(stream.accumulator_), bitsUsed_(stream.bitsUsed_),
              position_(stream.position_) {}
        void PutBits(uint32_t bits, int count) {
            accumulator_ |= static_cast<uint64_t>(bits) << bitsUsed_;
            bitsUsed_ += count;
            if (bitsUsed_ >= 32) {
                if (kBufferSize - position_ < 4) Empty();
                const uint32_t word = static_cast<uint32_t>(accumulator_);
                std::memcpy(stream_.buffer_ + position_, &word, 4);  // little-endian host
                position_ += 4;
                accumulator_ >>= 32;
                bitsUsed_ -= 32;
            }
        }
        void Finish() {
            stream_.accumulator_ = accumulator_;
            stream_.bitsUsed_ = bitsUsed_;
            stream_.position_ = position_;
        }

    private:
        void Empty() {
            Finish();
            stream_.obsEmptyBuffer();
            position_ = stream_.position_;
        }

        TAbDfOutBitStream& stream_;
        uint64_t accumulator_;
        int bitsUsed_;
        size_t position_;
    };

    // Pads with zero bits to the next byte boundary.
    void AlignToByte();
    // Writes whole bytes at a byte boundary, then empties the buffer.
    void WriteBuffer(const void* buffer, int32_t count);
    // Hands the buffered bytes to the output stream; raises
    // EAbInternalDeflateError when it takes fewer.
    void obsEmptyBuffer();
    // Writes out the last bits and empties the buffer.
    void Close();

    int BitsUsed() const { return bitsUsed_; }

private:
    static constexpr size_t kBufferSize = 16384;

    // Moves the whole bytes of the accumulator to the buffer.
    void StoreWholeBytes();

    uint64_t accumulator_ = 0;
    int bitsUsed_ = 0;
    uint8_t buffer_[kBufferSize];
    size_t position_ = 0;
    TStream* stream_;
};

}  // namespace tavzip
