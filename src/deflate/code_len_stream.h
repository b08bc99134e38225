// Run-length coding of a dynamic block's code lengths (RFC 1951 3.2.7).
//
// The literal/length and distance code lengths are coded as one sequence,
// so runs carry on across the boundary. A run of zeros becomes symbol 17
// (3-10 zeros, 3 extra bits) or 18 (11-138 zeros, 7 extra bits), with a
// remainder of one or two plain zeros; a run of another length v becomes v
// followed by symbol 16 (3-6 repeats, 2 extra bits), with a remainder of
// one or two plain v's. Runs under three stay plain. Each emitted symbol
// is counted, for the code-length code built from the counts.
#pragma once

#include <cstdint>

#include "deflate/huffman_tree.h"
#include "deflate/out_bit_stream.h"

namespace tavzip {

class TAbDfCodeLenStream {
public:
    // Room for 286 + 32 lengths, each at most a symbol and its extra value.
    static constexpr int32_t kBufferSize = 634;

    // Codes lengths[0 .. count-1] (count at most 318).
    void Build(const int32_t* lengths, int32_t count);
    // Writes the coded symbols, with the extra value after 16, 17 and 18.
    void Encode(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& tree) const;

    const int32_t* Counts() const { return counts_; }
    // The coded bytes: a length 0-15 is one byte, a repeat symbol two (the
    // symbol and its extra value).
    const uint8_t* Data() const { return buffer_; }
    int32_t Size() const { return end_; }

private:
    void Emit(int32_t symbol) {
        buffer_[end_++] = static_cast<uint8_t>(symbol);
        ++counts_[symbol];
    }
    void EmitRepeat(int32_t symbol, int32_t extra) {
        Emit(symbol);
        buffer_[end_++] = static_cast<uint8_t>(extra);
    }

    uint8_t buffer_[kBufferSize] = {};
    int32_t end_ = 0;
    int32_t counts_[19] = {};
};

}  // namespace tavzip
