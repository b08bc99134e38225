// Canonical codes from code lengths (RFC 1951 3.2.2), stored bit-reversed
// with their length and extra-bit count; the two fixed trees (design notes
// in huffman_tree.h).
#include "deflate/huffman_tree.h"

#include <string>

#include "deflate/code_tables.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// Marks encode entries of symbols with length 0 and decode slots that no code fills.
constexpr uint32_t kUnused = 0xFFFFFFFFu;

// The low `length` bits of code in reverse order.
uint32_t ReverseBits(uint32_t code, int32_t length) {
    uint32_t reversed = 0;
    for (int32_t i = 0; i < length; ++i) {
        // Code 0b110 of length 3 comes out as 0b011: each step moves the lowest remaining bit of
        // code to the bottom of reversed.
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

}  // namespace

TAbDfDecodeHuffmanTree::TAbDfDecodeHuffmanTree(int32_t alphabetSize, TAbDfHuffmanUse use,
                                               int32_t defaultMaxCodeLength)
    : alphabetSize_(alphabetSize), use_(use), defaultMaxCodeLength_(defaultMaxCodeLength) {
    Assert(alphabetSize >= 2,
           "TAbDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols");
    if (use_ != tuDecode) encodeTable_.assign(static_cast<size_t>(alphabetSize_), 0);
}

void TAbDfDecodeHuffmanTree::Build(const int32_t* codeLengths, int32_t startIndex, int32_t count,
                                   const uint8_t* extraBits, int32_t extraOffset) {
    const int32_t* lengths = codeLengths + startIndex;
    int32_t lengthCount[16] = {};
    maxCodeLength_ = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t len = lengths[i];
        // Every length is checked before any table is touched; lengthCount holds lengths 0 to 15,
        // which bounds defaultMaxCodeLength.
        if (len < 0 || len > defaultMaxCodeLength_) {
            const std::string message = "TAbDfDecodeHuffmanTree.Build: a code length is greater than " +
                                        std::to_string(defaultMaxCodeLength_);
            throw EAssertionFailed(message);
        }
        ++lengthCount[len];
        if (len > maxCodeLength_) maxCodeLength_ = len;
    }

    if (use_ != tuEncode) {
        // With a longest length of 9 the table has 512 slots and the mask is ~0x1FF, which Decode
        // uses to refuse wider lookups.
        decodeTable_.assign(size_t{1} << maxCodeLength_, kUnused);
        decodeMask_ = ~((uint32_t{1} << maxCodeLength_) - 1);
    }

    uint32_t nextCode[16] = {};
    // Symbols of length 0 get no code, so their count must not push the first code of length 1.
    lengthCount[0] = 0;
    uint32_t code = 0;
    for (int32_t bits = 1; bits <= defaultMaxCodeLength_; ++bits) {
        // For lengths A=2, B=1, C=3, D=3 the first codes are 0, 2 and 6 for lengths 1, 2 and 3, so
        // B=0, A=10, C=110, D=111.
        code = (code + static_cast<uint32_t>(lengthCount[bits - 1])) << 1;
        nextCode[bits] = code;
    }

    const size_t tableSize = decodeTable_.size();
    for (int32_t i = 0; i < count && i < alphabetSize_; ++i) {
        const int32_t len = lengths[i];
        if (len == 0) {
            if (use_ != tuDecode) encodeTable_[static_cast<size_t>(i)] = kUnused;
            continue;
        }
        const uint32_t reversed = ReverseBits(nextCode[len], len);
        // With extraOffset 257 symbol 265 takes LengthExtraBits[8], one bit; symbols below the
        // offset carry 0.
        const uint32_t extra = i >= extraOffset ? extraBits[i - extraOffset] : 0;
        const uint32_t fields = (extra << 24) | (static_cast<uint32_t>(len) << 16);
        if (use_ != tuDecode) encodeTable_[static_cast<size_t>(i)] = fields | reversed;
        if (use_ != tuEncode) {
            // A code is read from the low bits up, so every slot whose low len bits equal the
            // reversed code decodes it: a 7-bit code in a 9-bit table fills 4 slots, 128 apart.
            for (size_t slot = reversed; slot < tableSize; slot += size_t{1} << len)
                decodeTable_[slot] = fields | static_cast<uint32_t>(i);
        }
        // Symbols of equal length take consecutive codes in symbol order.
        ++nextCode[len];
    }
}

uint32_t TAbDfDecodeHuffmanTree::Decode(uint32_t lookupBits) const {
    Assert((lookupBits & decodeMask_) == 0 && !decodeTable_.empty(),
           "TAbDfDecodeHuffmanTree.Decode: trying to decode too many bits, use LookupBitLength property");
    return decodeTable_[lookupBits];
}

namespace {

TAbDfDecodeHuffmanTree MakeFixedLiteralTree() {
    int32_t lengths[288];
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    // The limit is 15 although the longest fixed length is 9, so the decode table gets 512 slots.
    TAbDfDecodeHuffmanTree tree(288, tuBoth, 15);
    tree.Build(lengths, 0, 288, LengthExtraBits, 257);
    return tree;
}

TAbDfDecodeHuffmanTree MakeFixedDistanceTree() {
    int32_t lengths[32];
    for (int32_t& len : lengths) len = 5;
    TAbDfDecodeHuffmanTree tree(32, tuBoth, 15);
    tree.Build(lengths, 0, 32, DistanceExtraBits, 0);
    return tree;
}

}  // namespace

const TAbDfDecodeHuffmanTree& FixedLiteralTree() {
    // A function-local static: built on the first call, with initialization that C++ makes
    // thread-safe, and shared by every caller after.
    static const TAbDfDecodeHuffmanTree tree = MakeFixedLiteralTree();
    return tree;
}

const TAbDfDecodeHuffmanTree& FixedDistanceTree() {
    static const TAbDfDecodeHuffmanTree tree = MakeFixedDistanceTree();
    return tree;
}

}  // namespace tavzip
