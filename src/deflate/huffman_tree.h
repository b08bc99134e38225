// Canonical Huffman codes from code lengths, for encoding and decoding.
//
// Build turns a run of code lengths into the canonical codes of RFC 1951
// section 3.2.2. Codes are stored bit-reversed, because deflate sends a
// code's first bit as the lowest bit of the output. An encode entry packs
// three fields so that one lookup gives all the token encoder needs:
//   bits 0-15  the reversed code, bits 16-23 its length,
//   bits 24-31 the number of extra bits that follow the symbol.
// A symbol of the built range with length 0 has the entry -1 (all ones),
// which Encode refuses. The decode table (2^maxLength entries) maps the next
// maxLength input bits to symbol, length and extra bits; slots no code
// reaches hold -1. The fixed trees of RFC 1951 section 3.2.6 are built once
// and shared.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform_error.h"

namespace tavzip {

enum TAbDfHuffmanUse { tuEncode, tuDecode, tuBoth };

class TAbDfDecodeHuffmanTree {
public:
    // alphabetSize at least 2; defaultMaxCodeLength is the longest length
    // Build accepts (15, or 7 for the code-length alphabet).
    TAbDfDecodeHuffmanTree(int32_t alphabetSize, TAbDfHuffmanUse use, int32_t defaultMaxCodeLength);

    // Symbol i takes the length codeLengths[startIndex + i], i < count.
    // Symbols i >= extraOffset carry extraBits[i - extraOffset] in their
    // entries; pass extraOffset 65535 (and any extraBits) for none.
    void Build(const int32_t* codeLengths, int32_t startIndex, int32_t count,
               const uint8_t* extraBits, int32_t extraOffset);

    // The encode entry of a used symbol of the alphabet.
    uint32_t Encode(int32_t symbol) const {
        Assert(symbol >= 0 && symbol < static_cast<int32_t>(encodeTable_.size()),
               "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet");
        const uint32_t entry = encodeTable_[static_cast<size_t>(symbol)];
        Assert(entry != 0xFFFFFFFFu,
               "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
        return entry;
    }
    // The decode entry for the next LookupBitLength() input bits.
    uint32_t Decode(uint32_t lookupBits) const;

    int32_t LookupBitLength() const { return maxCodeLength_; }
    int32_t AlphabetSize() const { return alphabetSize_; }
    // The whole encode table, for encoders that have already validated
    // their symbols.
    const uint32_t* EncodeTable() const { return encodeTable_.data(); }

private:
    int32_t alphabetSize_;
    TAbDfHuffmanUse use_;
    int32_t defaultMaxCodeLength_;
    int32_t maxCodeLength_ = 0;
    std::vector<uint32_t> encodeTable_;
    std::vector<uint32_t> decodeTable_;
    uint32_t decodeMask_ = 0;
};

// RFC 1951 fixed codes: literal/length (288 symbols) and distance (32).
const TAbDfDecodeHuffmanTree& FixedLiteralTree();
const TAbDfDecodeHuffmanTree& FixedDistanceTree();

}  // namespace tavzip
