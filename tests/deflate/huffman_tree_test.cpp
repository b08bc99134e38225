/*
 * Tests the Huffman tree that deflate uses both to encode and to decode. It checks the canonical
 * codes built from a list of lengths, which are stored bit-reversed in packed entries together
 * with their length and extra-bit count. It also checks the shared fixed literal and distance
 * trees, and the exact assertion message raised by each kind of misuse.
 */
#include "deflate/huffman_tree.h"

#include <gtest/gtest.h>

#include "deflate/code_tables.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// An encode entry holds the reversed code in the low 16 bits, the code length in bits 16 to 23 and
// the extra-bit count in the top byte. These three helpers unpack those fields.
uint32_t CodeOf(uint32_t entry) { return entry & 0xFFFF; }
uint32_t LengthOf(uint32_t entry) { return (entry >> 16) & 0xFF; }
uint32_t ExtraOf(uint32_t entry) { return entry >> 24; }

TEST(TAbDfDecodeHuffmanTree, CanonicalCodeExample) {
    // Lengths 2, 1, 3, 3 give the codes 10, 0, 110, 111, stored bit-reversed.
    const int32_t lengths[4] = {2, 1, 3, 3};
    // The arguments are the symbol count, the usage and the longest code length allowed. tuBoth
    // makes both Encode and the Decode lookup that is used below available.
    TAbDfDecodeHuffmanTree tree(4, tuBoth, 15);
    tree.Build(lengths, 0, 4, nullptr, 65535);
    // Worked example: symbol 1 has length 1 and gets code 0, symbol 0 has length 2 and gets 10,
    // and symbols 2 and 3 get 110 and 111. Reversed, these codes are 1, 0, 3 and 7.
    const uint32_t expected[4][2] = {{2, 1}, {1, 0}, {3, 3}, {3, 7}};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(LengthOf(tree.Encode(s)), expected[s][0]) << s;
        EXPECT_EQ(CodeOf(tree.Encode(s)), expected[s][1]) << s;
        EXPECT_EQ(ExtraOf(tree.Encode(s)), 0u) << s;
    }
    // Decoding: every 3-bit lookup maps back to the symbol whose reversed
    // code is its prefix.
    EXPECT_EQ(tree.LookupBitLength(), 3);
    // Every 3-bit index must decode to a symbol whose reversed code equals its low LengthOf bits.
    // For example, bits 5 (101) have the low bits 01, which is symbol 0's reversed code 1.
    for (uint32_t bits = 0; bits < 8; ++bits) {
        const uint32_t entry = tree.Decode(bits);
        // A decode entry keeps the symbol in its low 16 bits and the code length in the same field
        // as an encode entry.
        const int symbol = static_cast<int>(entry & 0xFFFF);
        EXPECT_EQ(bits & ((1u << LengthOf(entry)) - 1), CodeOf(tree.Encode(symbol))) << bits;
    }
}

TEST(TAbDfDecodeHuffmanTree, BuildReadsFromStartIndexAndCarriesExtraBits) {
    // Build starts at index 2, so symbols 0 to 2 get lengths 1, 2 and 2. The 9s around them must
    // not be read.
    const int32_t lengths[6] = {9, 9, 1, 2, 2, 9};
    TAbDfDecodeHuffmanTree tree(3, tuEncode, 15);
    const uint8_t extra[3] = {4, 5, 6};
    // The last argument is the first symbol that carries extra bits, and symbol s takes extra[s -
    // 1]. So symbol 0 gets 0, symbol 1 gets 4 and symbol 2 gets 5, while the value 6 in extra is
    // never reached.
    tree.Build(lengths, 2, 3, extra, 1);
    EXPECT_EQ(ExtraOf(tree.Encode(0)), 0u);
    EXPECT_EQ(ExtraOf(tree.Encode(1)), 4u);
    EXPECT_EQ(ExtraOf(tree.Encode(2)), 5u);
    EXPECT_EQ(LengthOf(tree.Encode(1)), 2u);
}

TEST(TAbDfDecodeHuffmanTree, FixedTreesHoldTheFixedCodes) {
    const TAbDfDecodeHuffmanTree& lit = FixedLiteralTree();
    // 0 -> 00110000 (8 bits), 144 -> 110010000 (9), 256 -> 0000000 (7), 280 -> 11000000 (8)
    const struct {
        int symbol;
        uint32_t code;
        uint32_t length;
    } cases[] = {{0, 0x30, 8}, {143, 0xBF, 8}, {144, 0x190, 9}, {255, 0x1FF, 9},
                 {256, 0, 7},  {279, 0x17, 7}, {280, 0xC0, 8},  {287, 0xC7, 8}};
    for (const auto& c : cases) {
        uint32_t reversed = 0;
        // The expected codes are written MSB first, so they are reversed before the comparison.
        // For example, 0x30 over 8 bits becomes 0x0C.
        for (uint32_t i = 0; i < c.length; ++i) reversed |= ((c.code >> i) & 1) << (c.length - 1 - i);
        EXPECT_EQ(CodeOf(lit.Encode(c.symbol)), reversed) << c.symbol;
        EXPECT_EQ(LengthOf(lit.Encode(c.symbol)), c.length) << c.symbol;
    }
    EXPECT_EQ(ExtraOf(lit.Encode(265)), 1u);
    EXPECT_EQ(ExtraOf(lit.Encode(285)), 16u);  // the Deflate64 meaning, handled by the encoder
    const TAbDfDecodeHuffmanTree& dist = FixedDistanceTree();
    EXPECT_EQ(LengthOf(dist.Encode(29)), 5u);
    EXPECT_EQ(ExtraOf(dist.Encode(29)), 13u);
    EXPECT_EQ(CodeOf(dist.Encode(1)), 0x10u);  // 00001 reversed
}

TEST(TAbDfDecodeHuffmanTree, AssertionsOnMisuse) {
    // Runs the action and requires an EAssertionFailed with exactly this message. If the action
    // returns normally, the test records a failure.
    auto expectAssert = [](auto&& action, const char* message) {
        try {
            action();
            ADD_FAILURE() << message;
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    expectAssert([] { TAbDfDecodeHuffmanTree t(1, tuEncode, 15); },
                 "TAbDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols");
    // A length of 8 exceeds the limit of 7 set in the constructor, so Build must assert.
    const int32_t tooLong[2] = {8, 1};
    expectAssert(
        [&] {
            TAbDfDecodeHuffmanTree t(2, tuEncode, 7);
            t.Build(tooLong, 0, 2, nullptr, 65535);
        },
        "TAbDfDecodeHuffmanTree.Build: a code length is greater than 7");
    // Symbol 1 has length 0, so it is unused. The longest code is 1 bit, which puts the lookup
    // value 2 out of range.
    const int32_t lengths[3] = {1, 0, 1};
    TAbDfDecodeHuffmanTree tree(3, tuBoth, 15);
    tree.Build(lengths, 0, 3, nullptr, 65535);
    expectAssert([&] { tree.Encode(1); },
                 "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
    expectAssert([&] { tree.Encode(3); },
                 "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet");
    expectAssert([&] { tree.Encode(-1); },
                 "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet");
    expectAssert([&] { tree.Decode(2); },
                 "TAbDfDecodeHuffmanTree.Decode: trying to decode too many bits, use LookupBitLength property");
}

}  // namespace
}  // namespace tavzip
