/*
 * Checks GenerateCodeLengths, which turns symbol weights into code lengths no longer than a given
 * limit. It is checked four ways: fixed examples, a write at an offset into a shared array, random
 * rounds that test the limit and the Kraft sum, and the assertions raised on bad arguments. Every
 * call passes the weights, their count, an output array and a start index into that array. A last
 * test checks that TAbNodeManager fills pages of a fixed size and never hands out the same node
 * twice.
 */
#include "deflate/package_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "deflate/node_manager.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// One example: the length limit, the weight of each symbol, and the length expected for each
// symbol, where 0 means the symbol gets no code.
struct LengthCase {
    int maxLength;
    std::vector<int32_t> weights;
    std::vector<int32_t> lengths;
};

class GenerateCodeLengthsExamples : public ::testing::TestWithParam<LengthCase> {};

TEST_P(GenerateCodeLengthsExamples, GivesTheLengths) {
    const LengthCase& c = GetParam();
    // The -7 fill makes any entry the function fails to write show up as a mismatch.
    std::vector<int32_t> out(c.weights.size(), -7);
    GenerateCodeLengths(c.maxLength, c.weights.data(), static_cast<int32_t>(c.weights.size()),
                        out.data(), 0);
    EXPECT_EQ(out, c.lengths);
}

// Case four shows the limit at work: without a limit the weights give 6,6,5,4,3,2,1, and with
// limit 4 they give 4,4,4,4,3,3,1, whose Kraft sum 4/16+2/8+1/2 is still 1. A single used symbol
// gets length 1. With no used symbol, symbol 0 gets length 1. Two used symbols get 1 each whatever
// their weights.
INSTANTIATE_TEST_SUITE_P(
    Examples, GenerateCodeLengthsExamples,
    ::testing::Values(LengthCase{15, {10, 1, 1, 1, 1}, {1, 3, 3, 3, 3}},
                      LengthCase{15, {1, 2, 3, 4, 5}, {3, 3, 2, 2, 2}},
                      LengthCase{15, {1, 1, 2, 4, 8, 16, 32}, {6, 6, 5, 4, 3, 2, 1}},
                      LengthCase{4, {1, 1, 2, 4, 8, 16, 32}, {4, 4, 4, 4, 3, 3, 1}},
                      LengthCase{15, {0, 0, 5, 0}, {0, 0, 1, 0}},
                      LengthCase{15, {0, 0, 0, 0}, {1, 0, 0, 0}},
                      LengthCase{15, {1000, 1}, {1, 1}},
                      LengthCase{15, {0, 3, 0, 3}, {0, 1, 0, 1}}));

// With start index 2 and count 3, only shared[2..4] are written, and the 9s on either side stay
// untouched.
TEST(GenerateCodeLengths, WritesOnlyItsOwnRangeOfTheSharedArray) {
    const int32_t weights[3] = {5, 0, 5};
    int32_t shared[7] = {9, 9, 9, 9, 9, 9, 9};
    GenerateCodeLengths(15, weights, 3, shared, 2);
    const int32_t expected[7] = {9, 9, 1, 0, 1, 9, 9};
    EXPECT_TRUE(std::equal(shared, shared + 7, expected));
}

// Whatever the counts, no length exceeds the limit and the used lengths
// fill the code space exactly (Kraft sum 1).
TEST(GenerateCodeLengths, LimitHoldsAndCodeIsComplete) {
    // A fixed seed makes every round repeatable.
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        // Even rounds use 19 symbols with limit 7 and odd rounds use 286 symbols with limit 15,
        // the two alphabet sizes deflate uses.
        const bool codeLengthAlphabet = round % 2 == 0;
        const int n = codeLengthAlphabet ? 19 : 286;
        const int maxLength = codeLengthAlphabet ? 7 : 15;
        std::vector<int32_t> weights(static_cast<size_t>(n));
        for (auto& w : weights) {
            // Skewed counts (powers of two) push the longest codes past the limit.
            w = rng() % 3 == 0 ? 0 : static_cast<int32_t>(1u << (rng() % 20));
        }
        weights[0] = 1;  // at least one used symbol
        std::vector<int32_t> lengths(static_cast<size_t>(n));
        GenerateCodeLengths(maxLength, weights.data(), n, lengths.data(), 0);
        double kraft = 0;
        int used = 0;
        for (int i = 0; i < n; ++i) {
            ASSERT_LE(lengths[static_cast<size_t>(i)], maxLength);
            // A length is zero exactly when the weight is zero.
            ASSERT_EQ(lengths[static_cast<size_t>(i)] == 0, weights[static_cast<size_t>(i)] == 0);
            if (lengths[static_cast<size_t>(i)] > 0) {
                kraft += 1.0 / (1 << lengths[static_cast<size_t>(i)]);
                ++used;
            }
        }
        // A single used symbol gets length 1, which gives a Kraft sum of 1/2, so completeness is
        // only required from two used symbols up.
        if (used >= 2) {
            EXPECT_DOUBLE_EQ(kraft, 1.0) << "round " << round;
        }
    }
}

// Only the first two of the 300 weights are non-zero. Each case must throw EAssertionFailed with
// exactly the message given.
TEST(GenerateCodeLengths, AssertionsOnMisuse) {
    int32_t weights[300] = {1, 1};
    int32_t out[300];
    const struct {
        int maxLength;
        int count;
        const char* message;
    } cases[] = {
        {0, 2, "GenerateCodeLengths: the maximum code length should be in the range 1..15"},
        {16, 2, "GenerateCodeLengths: the maximum code length should be in the range 1..15"},
        {15, 0, "GenerateCodeLengths: the weight array must have 1..286 elements"},
        {15, 287, "GenerateCodeLengths: the weight array must have 1..286 elements"},
        {2, 4, "GenerateCodeLengths: the package-merge algorithm should always be feasible"},
    };
    for (const auto& c : cases) {
        try {
            GenerateCodeLengths(c.maxLength, weights, c.count, out, 0);
            // Reached only when the call returned instead of throwing; the case's message then
            // names the assertion that was missed.
            ADD_FAILURE() << c.message;
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// With 16-byte nodes a page holds 8188/16 = 511 nodes, so the 512th allocation opens a second
// page. Sorting the pointers and then finding no equal neighbours shows that no node was handed
// out twice. A 5000-byte node fits only once in 8188 bytes.
TEST(TAbNodeManager, PagesHoldTheExpectedNumberOfNodes) {
    TAbNodeManager store(16);
    EXPECT_EQ(store.NodeSize(), 16u);
    EXPECT_EQ(store.NodesPerPage(), 8188u / 16u);
    std::vector<void*> nodes;
    for (size_t i = 0; i < store.NodesPerPage() + 1; ++i) nodes.push_back(store.AllocNode());
    EXPECT_EQ(store.PageCount(), 2u);
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(std::adjacent_find(nodes.begin(), nodes.end()), nodes.end());
    EXPECT_EQ(TAbNodeManager(5000).NodesPerPage(), 1u);
}

}  // namespace
}  // namespace tavzip
