// The token buffer of one deflate block and its symbol counts.
//
// Tokens are literals and length/distance pairs, kept in order in a fixed
// buffer of 32771 tokens (the match loop may add up to three after the
// block reports full). A token is one 32-bit word: a literal has 0 in the
// low 16 bits and its byte above; a match has length - 1 (at least 2) in
// the low 16 bits and distance - 1 in the high 16 bits. Symbol counts are
// kept as tokens arrive, so the block writer never rescans the tokens to
// build its codes.
//
// Full test, after every token: at every 8192nd token, while matches are
// fewer than literals, the block is cut when a rough size estimate (13 bits
// a match, 8 a literal, plus distance extra bits) falls below half the
// bytes it represents, so well-compressing data starts fresh codes early.
// Otherwise the block is full at 32768 matches or 32768 tokens.
//
// Encoding a plain deflate block first puts the codes of the block's
// literals and match lengths (with their extra bits) into small tables,
// then sends each token without a branch on its kind.
#pragma once

#include <cstdint>
#include <vector>

#include "deflate/huffman_tree.h"
#include "deflate/out_bit_stream.h"
#include "deflate/translator.h"
#include "platform/platform_error.h"

namespace tavzip {

class TAbDfInputWindow;

class TAbDfLZStream {
public:
    static constexpr int32_t kCapacity = 32771;

    // window is used to re-read stored data; not owned.
    TAbDfLZStream(TAbDfInputWindow* window, bool deflate64);

    // Empties the block; startOffset is the source offset of the first
    // input byte its tokens will stand for.
    void Clear(int64_t startOffset);
    // Append a token; return the full flag.
    bool PutLiteral(uint8_t literal) {
        Assert(tokenCount_ < kCapacity, "TAbDfLZStream.PutLiteral: the token buffer is full");
        tokens_[static_cast<size_t>(tokenCount_++)] = static_cast<uint32_t>(literal) << 16;
        ++literalCount_;
        ++litLenCounts_[literal];
        ++storedSize_;
        return IsFull();
    }
    bool PutLengthDistance(int32_t length, int32_t distance) {
        Assert(tokenCount_ < kCapacity, "TAbDfLZStream.PutLengthDistance: the token buffer is full");
        const int lengthSymbol = translator_.TranslateLength(length);
        const int distanceSymbol = translator_.TranslateDistance(distance);
        tokens_[static_cast<size_t>(tokenCount_++)] =
            static_cast<uint32_t>(length - 1) | (static_cast<uint32_t>(distance - 1) << 16);
        ++matchCount_;
        storedSize_ += length;
        ++litLenCounts_[lengthSymbol];
        ++distanceCounts_[distanceSymbol];
        return IsFull();
    }

    int32_t StoredByteCount() const { return storedSize_; }
    int32_t LiteralCount() const { return literalCount_; }
    int32_t MatchCount() const { return matchCount_; }
    int64_t StartOffset() const { return startOffset_; }
    // 286 literal/length counts and 32 distance counts.
    const int32_t* LitLenCounts() const { return litLenCounts_; }
    const int32_t* DistanceCounts() const { return distanceCounts_; }

    // Bits of the tokens and end-of-block code with the fixed codes.
    int64_t CalcStaticBitCount() const;
    // Writes every token with the given codes.
    void Encode(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& literalTree,
                const TAbDfDecodeHuffmanTree& distanceTree, bool deflate64) const;
    // Reads count bytes of the source from the start offset and advances it.
    // The bytes read again must be the ones the tokens stand for: every
    // literal is compared, and every match whose source lies in the same
    // read. A source that changed since the first read raises
    // EAbInternalDeflateError rather than let stored data disagree with the
    // checksum of the first read.
    void FetchStoredBytes(void* buffer, int32_t count);

private:
    bool IsFull() const {
        const int32_t tokens = literalCount_ + matchCount_;
        if ((tokens & 8191) == 0 && matchCount_ < literalCount_ && CutEarly()) return true;
        return matchCount_ >= 32768 || tokens >= 32768;
    }
    // The size estimate of the early cut.
    bool CutEarly() const;
    // Encode for Deflate64 tokens (long lengths, far distances).
    void EncodeDeflate64(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& literalTree,
                         const TAbDfDecodeHuffmanTree& distanceTree) const;
    void CheckStoredBytes(const uint8_t* bytes, int32_t count);

    TAbDfInputWindow* window_;
    bool deflate64_;
    const TAbDfTranslator& translator_;
    std::vector<uint32_t> tokens_;
    int32_t tokenCount_ = 0;
    int32_t litLenCounts_[286];
    int32_t distanceCounts_[32];
    int32_t literalCount_ = 0;
    int32_t matchCount_ = 0;
    int32_t storedSize_ = 0;
    int64_t startOffset_ = 0;
    // Where the check of re-read stored bytes stands: token, bytes of it done.
    int32_t checkToken_ = 0;
    int32_t checkInToken_ = 0;
};

}  // namespace tavzip
