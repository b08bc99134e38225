// Block choice and block layout: the cheapest-of-three rule with its ties,
// stored pieces, and the header of a dynamic block.
#include "deflate/block_writer.h"
#include "deflate/deflate_error.h"

#include <gtest/gtest.h>

#include "block_reader.h"
#include "deflate/deflate.h"
#include "deflate/input_window.h"
#include "deflate/lz_stream.h"
#include "deflate/package_merge.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

using testing::Bytes;

std::vector<testing::DfBlock> BlocksOf(const Bytes& input, int32_t options = 15) {
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption('n');
    if (options != 15) helper.SetOptions(options);
    TMemoryStream source = testing::StreamOf(input);
    TMemoryStream dest;
    Deflate(source, dest, &helper);
    testing::DfBlockReader reader(dest.Data());
    auto blocks = reader.ReadAll();
    EXPECT_EQ(reader.Output(), input);
    EXPECT_EQ(reader.BytesConsumed(), dest.Data().size());
    return blocks;
}

// Inputs of literals only (no three-byte sequence repeats) whose block costs
// tie; the costs are asserted too, so that a change in a cost rule shows.
struct ChoiceCase {
    const char* name;
    Bytes input;
    int64_t dynamicBits;
    int64_t fixedBits;
    int expectedType;
};

int64_t DynamicCost(const TAbDfLZStream& lz) {
    int32_t lengths[318];
    GenerateCodeLengths(15, lz.LitLenCounts(), 286, lengths, 0);
    int32_t lit = 286;
    while (lengths[lit - 1] == 0) --lit;
    GenerateCodeLengths(15, lz.DistanceCounts(), 32, lengths, lit);
    int32_t dist = 32;
    while (dist > 1 && lengths[lit + dist - 1] == 0) --dist;
    TAbDfCodeLenStream cls;
    cls.Build(lengths, lit + dist);
    int32_t clLengths[19];
    GenerateCodeLengths(7, cls.Counts(), 19, clLengths, 0);
    int32_t clCount = 19;
    while (clCount > 4 && clLengths[CodeLengthOrder[clCount - 1]] == 0) --clCount;
    return CalcDynamicBitCount(false, lz, cls, lengths, lit, dist, clLengths, clCount);
}

class CheapestBlock : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CheapestBlock, ChoosesWithTheTieRules) {
    const ChoiceCase& c = GetParam();
    TAbDfLZStream lz(nullptr, false);
    for (uint8_t b : c.input) lz.PutLiteral(b);
    EXPECT_EQ(DynamicCost(lz), c.dynamicBits);
    EXPECT_EQ(lz.CalcStaticBitCount(), c.fixedBits);
    const auto blocks = BlocksOf(c.input);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].type, c.expectedType);
    EXPECT_TRUE(blocks[0].final);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, CheapestBlock,
    ::testing::Values(
        // dynamic = fixed = 359 < stored 384: dynamic wins the tie.
        ChoiceCase{"dynamic_equals_fixed",
                   {110, 131, 105, 99,  97,  121, 119, 105, 124, 127, 124, 130, 112, 107, 101,
                    121, 127, 102, 97,  108, 105, 110, 100, 100, 113, 127, 105, 125, 121, 103,
                    116, 102, 108, 108, 112, 100, 107, 111, 114, 127, 120, 111, 111, 119},
                   359, 359, 2},
        // fixed = stored = 232 < dynamic: the compressed form wins the tie.
        ChoiceCase{"fixed_equals_stored",
                   {158, 149, 155, 150, 163, 156, 148, 152, 152, 155, 161, 144, 161,
                    147, 162, 164, 148, 162, 162, 144, 160, 150, 158, 154, 148},
                   251, 232, 1},
        // dynamic = fixed = 268, stored 264 is strictly cheaper.
        ChoiceCase{"stored_cheaper",
                   {147, 148, 161, 150, 152, 164, 160, 155, 151, 155, 145, 152, 165, 156, 151,
                    148, 157, 165, 158, 155, 159, 157, 145, 154, 148, 148, 161, 164, 154},
                   268, 268, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Blocks, EmptyInputIsOneFixedBlockWithOnlyTheEndCode) {
    TMemoryStream source;
    TMemoryStream dest;
    Deflate(source, dest, nullptr);
    EXPECT_EQ(dest.Data(), (Bytes{0x03, 0x00}));
}

TEST(Blocks, EmptyInputStoredOnlyIsOneEmptyFinalStoredBlock) {
    TAbDeflateHelper helper;
    helper.SetOption('0');
    TMemoryStream source;
    TMemoryStream dest;
    EXPECT_EQ(Deflate(source, dest, &helper), 0u);
    EXPECT_EQ(dest.Data(), (Bytes{0x01, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST(Blocks, IncompressibleDataIsStoredBlocksOfWholeTokenRuns) {
    const Bytes input = testing::RandomBytes(150000, 9);
    const auto blocks = BlocksOf(input);
    ASSERT_GE(blocks.size(), 4u);  // a block is full at 32768 tokens
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].type, 0) << i;
        EXPECT_EQ(blocks[i].final, i + 1 == blocks.size()) << i;
    }
}

TEST(Blocks, StoredOnlyModeCutsPiecesOf65535) {
    const Bytes input = testing::RandomBytes(150000, 10);
    const auto blocks = BlocksOf(input, OptStoredBlocks);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].storedLength, 65535);
    EXPECT_EQ(blocks[1].storedLength, 65535);
    EXPECT_EQ(blocks[2].storedLength, 150000 - 2 * 65535);
    EXPECT_FALSE(blocks[0].final);
    EXPECT_FALSE(blocks[1].final);
    EXPECT_TRUE(blocks[2].final);
}

// One block that stands for more than 65535 bytes is stored in pieces, read
// again from the source; only the last piece of the final block is final.
TEST(Blocks, LargeStoredBlockIsWrittenInPieces) {
    // 258 random bytes over and over, so that matches of 258 at distance 258
    // describe the data; 65535 is no multiple of 258, so pieces out of
    // place would show in the output.
    const Bytes pattern = testing::RandomBytes(258, 12);
    Bytes input;
    while (input.size() < 110000) input.insert(input.end(), pattern.begin(), pattern.end());
    for (bool final : {false, true}) {
        TMemoryStream source = testing::StreamOf(input);
        TAbDfInputWindow window(&source, 0, 32768, 32, false, true);
        TAbDfLZStream lz(&window, false);
        for (int i = 0; i < 400; ++i) lz.PutLengthDistance(258, 258);  // 103200 bytes
        TMemoryStream dest;
        TAbDfOutBitStream bits(&dest);
        WriteStoredBlock(final, lz, bits, lz.StoredByteCount());
        if (!final) {
            lz.Clear(0);
            WriteStaticBlock(true, false, lz, bits);  // an empty final block
        }
        bits.Close();
        testing::DfBlockReader reader(dest.Data());
        const auto blocks = reader.ReadAll();
        ASSERT_EQ(blocks.size(), final ? 2u : 3u);
        EXPECT_EQ(blocks[0].storedLength, 65535);
        EXPECT_FALSE(blocks[0].final);
        EXPECT_EQ(blocks[1].storedLength, 103200 - 65535);
        EXPECT_EQ(blocks[1].final, final);
        EXPECT_EQ(reader.Output(), Bytes(input.begin(), input.begin() + 103200));
    }
}

// Stored data is read from the source a second time; bytes that are not
// the ones the tokens stand for (the source changed in between) are
// refused rather than stored under the checksum of the first read.
TEST(Blocks, StoredBytesThatDisagreeWithTheTokensAreRefused) {
    const Bytes input = testing::RandomBytes(110000, 12);
    const struct {
        const char* what;
        bool literals;  // else matches at distance 1, which random bytes are not
    } cases[] = {{"literals", true}, {"matches", false}};
    for (const auto& c : cases) {
        TMemoryStream source = testing::StreamOf(input);
        TAbDfInputWindow window(&source, 0, 32768, 32, false, true);
        TAbDfLZStream lz(&window, false);
        if (c.literals) {
            for (int i = 0; i < 1000; ++i) lz.PutLiteral(static_cast<uint8_t>(input[static_cast<size_t>(i)] ^ (i == 700)));
        } else {
            for (int i = 0; i < 10; ++i) lz.PutLengthDistance(258, 1);
        }
        TMemoryStream dest;
        TAbDfOutBitStream bits(&dest);
        EXPECT_THROW(WriteStoredBlock(true, lz, bits, lz.StoredByteCount()), EAbInternalDeflateError) << c.what;
    }
}

TEST(Blocks, WithoutMatchesTheDistanceCodeIsOneCodeOfLengthOne) {
    // Dynamic blocks only; a text without repeated three-byte sequences.
    const std::string text = "the quick brown fox jumps over a lazy dog";
    const auto blocks = BlocksOf(Bytes(text.begin(), text.end()), OptDynamicBlocks | OptLazyMatching);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].type, 2);
    EXPECT_EQ(blocks[0].distCodeCount, 1);
    EXPECT_EQ(blocks[0].distLengths, std::vector<int>{1});
    EXPECT_GE(blocks[0].clCodeCount, 4);
}

TEST(Blocks, FixedOnlyAndDynamicOnlyModes) {
    // Random letters of a small alphabet: mostly literals, some short matches.
    Bytes input = testing::RandomBytes(200000, 13);
    for (auto& b : input) b = static_cast<uint8_t>('a' + b % 12);
    for (const auto& [options, type] : {std::pair{OptStaticBlocks | OptLazyMatching, 1},
                                        std::pair{OptDynamicBlocks | OptLazyMatching, 2},
                                        std::pair{OptStaticBlocks, 1}}) {
        const auto blocks = BlocksOf(input, options);
        ASSERT_GT(blocks.size(), 1u);
        for (const auto& b : blocks) EXPECT_EQ(b.type, type) << options;
    }
}

// Records of two random bytes and one of four long phrases: twice as many
// literals as matches, and the estimate far below half the bytes, so the
// blocks are cut at 8192-token marks before they reach 32768 tokens.
TEST(Blocks, WellCompressingDataIsCutEarly) {
    const std::string phrases[4] = {"Riverside Primary School Library", "Tavora Survey catalogue entry",
                                    "Children's fiction, hardback", "Non-fiction reference shelf"};
    const Bytes noise = testing::RandomBytes(40000, 14);
    Bytes input;
    for (size_t i = 0; i < 20000; ++i) {
        input.push_back(noise[2 * i]);
        input.push_back(noise[2 * i + 1]);
        input.insert(input.end(), phrases[i % 4].begin(), phrases[i % 4].end());
    }
    const auto blocks = BlocksOf(input);
    ASSERT_GT(blocks.size(), 1u);
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        const size_t tokens = blocks[i].tokens.size();
        EXPECT_EQ(tokens % 8192, 0u) << "block " << i;
        EXPECT_LT(tokens, 32768u) << "block " << i;
    }
}

}  // namespace
}  // namespace tavzip
