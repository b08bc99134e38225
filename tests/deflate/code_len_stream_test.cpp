/*
 * Checks that TAbDfCodeLenStream::Build codes a list of code lengths with the deflate run symbols,
 * each followed by its extra value. Symbol 16 repeats the previous length 3 to 6 times, and 17 and
 * 18 repeat zero 3 to 10 and 11 to 138 times. It also checks that Counts tallies the symbols but
 * not the extra values.
 */
#include "deflate/code_len_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavzip {
namespace {

struct RunCase {
    const char* name;
    std::vector<int32_t> lengths;
    std::vector<int> coded;  // symbols, each repeat symbol followed by its extra value
};

std::vector<int32_t> Times(int n, int32_t v) { return std::vector<int32_t>(static_cast<size_t>(n), v); }

class CodeLenRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(CodeLenRuns, CodesAndCounts) {
    const RunCase& c = GetParam();
    TAbDfCodeLenStream stream;
    stream.Build(c.lengths.data(), static_cast<int32_t>(c.lengths.size()));
    const std::vector<int> coded(stream.Data(), stream.Data() + stream.Size());
    EXPECT_EQ(coded, c.coded);
    // Extra values are skipped, so {8, 16, 3, 8} counts symbol 8 twice and 16 once.
    int expectedCounts[19] = {};
    for (size_t i = 0; i < c.coded.size(); ++i) {
        ++expectedCounts[c.coded[i]];
        if (c.coded[i] >= 16) ++i;
    }
    for (int s = 0; s < 19; ++s) EXPECT_EQ(stream.Counts()[s], expectedCounts[s]) << "symbol " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CodeLenRuns,
    ::testing::Values(RunCase{"eight_8s", Times(8, 8), {8, 16, 3, 8}},
                      RunCase{"four_8s", Times(4, 8), {8, 16, 0}},
                      RunCase{"three_5s", Times(3, 5), {5, 5, 5}},
                      RunCase{"three_zeros", Times(3, 0), {17, 0}},
                      RunCase{"two_zeros", Times(2, 0), {0, 0}},
                      RunCase{"eleven_zeros", Times(11, 0), {18, 0}},
                      RunCase{"ten_zeros", Times(10, 0), {17, 7}},
                      RunCase{"140_zeros", Times(140, 0), {18, 127, 0, 0}},
                      RunCase{"141_zeros", Times(141, 0), {18, 127, 17, 0}},
                      RunCase{"mixed", {7, 7, 0, 0, 0, 0, 9}, {7, 7, 17, 1, 9}},
                      RunCase{"fifteen_4s", Times(15, 4), {4, 16, 3, 16, 3, 4, 4}},
                      RunCase{"seventeen_4s", Times(17, 4), {4, 16, 3, 16, 3, 16, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavzip
