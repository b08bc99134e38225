// The token buffer of one block: tokens, symbol counts kept on the fly, the
// full test and the fixed-code cost (design notes in lz_stream.h).
#include "deflate/lz_stream.h"

#include <algorithm>
#include <cstring>

#include "deflate/code_tables.h"
#include "deflate/deflate_error.h"
#include "deflate/input_window.h"
#include "deflate/translator.h"
#include "platform/platform_error.h"

namespace tavzip {

TAbDfLZStream::TAbDfLZStream(TAbDfInputWindow* window, bool deflate64)
    : window_(window), deflate64_(deflate64), translator_(SharedTranslator()), tokens_(kCapacity) {
    Clear(window_ != nullptr ? window_->StreamPosition() : 0);
}

void TAbDfLZStream::Clear(int64_t startOffset) {
    tokenCount_ = 0;
    std::memset(litLenCounts_, 0, sizeof litLenCounts_);
    std::memset(distanceCounts_, 0, sizeof distanceCounts_);
    // The end-of-block symbol is sent once in every block, so it is counted from the start, and
    // any code built from these counts, like CalcStaticBitCount, includes it.
    litLenCounts_[256] = 1;
    literalCount_ = 0;
    matchCount_ = 0;
    storedSize_ = 0;
    startOffset_ = startOffset;
    checkToken_ = 0;
    checkInToken_ = 0;
}

bool TAbDfLZStream::CutEarly() const {
    int64_t extra = 0;
    for (int d = 4; d < 32; ++d) extra += int64_t{distanceCounts_[d]} * DistanceExtraBits[d];
    // The estimate is in bits, rounded down to bytes. With 2000 matches, 6192 literals and 10000
    // extra bits it is (26000 + 49536 + 10000) / 8 = 10692, so the block is cut when it stands for
    // at least 21386 bytes.
    const int64_t estimate = (int64_t{matchCount_} * 13 + int64_t{literalCount_} * 8 + extra) / 8;
    return estimate < storedSize_ / 2;
}

int64_t TAbDfLZStream::CalcStaticBitCount() const {
    int64_t bits = 0;
    // Fixed literal/length codes are 8 bits for 0 to 143, 9 for 144 to 255, 7 for 256 to 279 and 8
    // for 280 to 287, and each length symbol adds its own extra bits.
    for (int s = 0; s < 144; ++s) bits += int64_t{litLenCounts_[s]} * 8;
    for (int s = 144; s < 256; ++s) bits += int64_t{litLenCounts_[s]} * 9;
    bits += int64_t{litLenCounts_[256]} * 7;
    for (int s = 257; s < 280; ++s) bits += int64_t{litLenCounts_[s]} * (7 + LengthExtraBits[s - 257]);
    for (int s = 280; s < 285; ++s) bits += int64_t{litLenCounts_[s]} * (8 + LengthExtraBits[s - 257]);
    // In Deflate64, 285 carries 16 extra bits after its 8-bit code; in plain deflate it has none.
    bits += int64_t{litLenCounts_[285]} * (deflate64_ ? 24 : 8);
    for (int d = 0; d < 32; ++d) bits += int64_t{distanceCounts_[d]} * (5 + DistanceExtraBits[d]);
    return bits;
}

void TAbDfLZStream::Encode(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& literalTree,
                           const TAbDfDecodeHuffmanTree& distanceTree, bool deflate64) const {
    if (deflate64) {
        EncodeDeflate64(bitStream, literalTree, distanceTree);
        return;
    }
    // Symbols 30 and 31 exist only in Deflate64, and the distance table below has 30 entries.
    Assert(distanceCounts_[30] == 0 && distanceCounts_[31] == 0,
           "TAbDfLZStream.Encode: a Deflate64 distance symbol has been generated for Deflate");
    // Per block, the bits of every literal and of every match length with
    // its extra bits, ready to send: bits above 8, their count below.
    // Symbols the block does not use are never looked up.
    uint32_t literals[256];
    uint32_t lengths[258];  // by length - 1
    uint32_t distances[30];  // the code as the tree gives it
    for (int b = 0; b < 256; ++b) {
        literals[b] = 0;
        if (litLenCounts_[b] > 0) {
            const uint32_t e = literalTree.Encode(b);
            // The tree's word holds the code in its low 16 bits and the code length in bits 16 to
            // 23. It is repacked as code << 8 | length, so a 7-bit code 0x5 becomes 0x507 and each
            // literal needs one PutBits.
            literals[b] = ((e & 0xFFFF) << 8) | ((e >> 16) & 0xFF);
        }
    }
    const TAbDfTranslator& t = SharedTranslator();
    // No match is shorter than 3, so these two slots are never sent.
    lengths[0] = 0;
    lengths[1] = 0;
    for (int32_t length = 3; length <= 258; ++length) {
        const int s = t.LengthSymbol(length);
        uint32_t entry = 0;
        if (litLenCounts_[s] > 0) {
            const uint32_t e = literalTree.Encode(s);
            uint32_t codeLength = (e >> 16) & 0xFF;
            uint32_t bits = e & 0xFFFF;
            // Plain deflate's 285 is 258 with no extra bits.
            if (const uint32_t extra = e >> 24; s != 285 && extra > 0) {
                // The extra value sits just above the code. Length 14 takes symbol 266, with base
                // 13 and one extra bit, so the value 1 is shifted left by the code length.
                bits |= static_cast<uint32_t>(length - LengthBase[s - 257]) << codeLength;
                codeLength += extra;
            }
            // An entry is at most a 15-bit code plus 5 extra bits, 20 bits in all, which fit above
            // the 8-bit count.
            entry = (bits << 8) | codeLength;
        }
        lengths[length - 1] = entry;
    }
    for (int d = 0; d < 30; ++d) distances[d] = distanceCounts_[d] > 0 ? distanceTree.Encode(d) : 0;

    // Without a branch on the kind of token, which the data decides: a
    // literal takes its code and an empty distance part.
    TAbDfOutBitStream::TRun out(bitStream);
    const uint32_t* const tokens = tokens_.data();
    const int32_t tokenCount = tokenCount_;
    for (int32_t i = 0; i < tokenCount; ++i) {
        const uint32_t token = tokens[i];
        const uint32_t low = token & 0xFFFF;
        const uint32_t high = token >> 16;
        const bool literal = low == 0;
        const uint32_t first = literal ? literals[high & 0xFF] : lengths[low];
        out.PutBits(first >> 8, static_cast<int>(first & 0xFF));

        // For a literal, high is its byte, so this distance lies in 1..256 and its symbol is in
        // range; the code built from it is then sent with zero bits.
        const int32_t distance = static_cast<int32_t>(high) + 1;
        const int d = t.PlainDistanceSymbol(distance);
        const uint32_t e = distances[d];
        uint32_t codeLength = (e >> 16) & 0xFF;
        const uint32_t code = (e & 0xFFFF) | ((static_cast<uint32_t>(distance) - DistanceBase[d]) << codeLength);
        codeLength += e >> 24;
        // A count of zero adds nothing to the accumulator, so a literal changes nothing here.
        out.PutBits(literal ? 0 : code, literal ? 0 : static_cast<int>(codeLength));
    }
    out.Finish();
}

void TAbDfLZStream::EncodeDeflate64(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& literalTree,
                                    const TAbDfDecodeHuffmanTree& distanceTree) const {
    const TAbDfTranslator& t = SharedTranslator();
    TAbDfOutBitStream::TRun out(bitStream);
    for (int32_t i = 0; i < tokenCount_; ++i) {
        const uint32_t token = tokens_[static_cast<size_t>(i)];
        const uint32_t low = token & 0xFFFF;
        if (low == 0) {
            const uint32_t e = literalTree.Encode(static_cast<int32_t>(token >> 16));
            out.PutBits(e & 0xFFFF, static_cast<int>((e >> 16) & 0xFF));
            continue;
        }
        const int32_t length = static_cast<int32_t>(low) + 1;
        const int32_t distance = static_cast<int32_t>(token >> 16) + 1;

        const int s = t.LengthSymbol(length);
        uint32_t e = literalTree.Encode(s);
        uint32_t codeLength = (e >> 16) & 0xFF;
        uint32_t bits = e & 0xFFFF;
        // Deflate64's 285 carries length - 3 in 16 extra bits; a 300-byte match under this symbol
        // sends 297 there.
        if (s == 285) {  // length - 3 in 16 bits
            bits |= static_cast<uint32_t>(length - 3) << codeLength;
            codeLength += 16;
        } else if (const uint32_t extra = e >> 24; extra > 0) {
            bits |= static_cast<uint32_t>(length - LengthBase[s - 257]) << codeLength;
            codeLength += extra;
        }
        // A code with its extra bits is at most 15 + 16 = 31 bits, within the 32 that PutBits
        // allows.
        out.PutBits(bits, static_cast<int>(codeLength));

        const int d = t.DistanceSymbol(distance);
        e = distanceTree.Encode(d);
        codeLength = (e >> 16) & 0xFF;
        bits = e & 0xFFFF;
        if (const uint32_t extra = e >> 24; extra > 0) {
            bits |= (static_cast<uint32_t>(distance) - DistanceBase[d]) << codeLength;
            codeLength += extra;
        }
        out.PutBits(bits, static_cast<int>(codeLength));
    }
    out.Finish();
}

void TAbDfLZStream::FetchStoredBytes(void* buffer, int32_t count) {
    // startOffset_ marks the next byte to re-read, so successive calls fetch consecutive pieces of
    // the block.
    window_->ReadSource(buffer, count, startOffset_);
    CheckStoredBytes(static_cast<const uint8_t*>(buffer), count);
    startOffset_ += count;
}

void TAbDfLZStream::CheckStoredBytes(const uint8_t* bytes, int32_t count) {
    int32_t i = 0;
    // The loop stops when this read's bytes or the block's tokens run out. A match cut off by the
    // end of the read resumes from checkInToken_ on the next call.
    while (i < count && checkToken_ < tokenCount_) {
        const uint32_t token = tokens_[static_cast<size_t>(checkToken_)];
        bool same = true;
        if ((token & 0xFFFF) == 0) {  // a literal
            same = bytes[i] == static_cast<uint8_t>(token >> 16);
            ++i;
            ++checkToken_;
        } else {
            const int32_t length = static_cast<int32_t>(token & 0xFFFF) + 1;
            const int32_t distance = static_cast<int32_t>(token >> 16) + 1;
            const int32_t n = std::min(length - checkInToken_, count - i);
            // Only copies whose source lies inside this buffer are compared. At distance 4, index
            // 2 would reach back to index -2, before this read, so it passes unchecked.
            for (int32_t k = i; k < i + n && same; ++k) same = k < distance || bytes[k] == bytes[k - distance];
            i += n;
            checkInToken_ += n;
            // The token is done only when all its bytes have been seen, which may take several
            // reads.
            if (checkInToken_ == length) {
                checkInToken_ = 0;
                ++checkToken_;
            }
        }
        if (!same) throw EAbInternalDeflateError("the source changed while it was being read");
    }
}

}  // namespace tavzip
