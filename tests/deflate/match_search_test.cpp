// The tokens the match loop produces: literals against matches, lazy
// matching, the too-far rule, the window limit and the text check. The
// compressed stream is read back with a test-only block reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_reader.h"
#include "deflate/deflate.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

using testing::Bytes;
using testing::DfToken;
using testing::Lit;
using testing::Match;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Compresses with option 'n' (after '0', as item compression applies it).
Bytes DeflateN(const Bytes& input, TAbDeflateHelper* helper = nullptr) {
    TAbDeflateHelper local;
    if (helper == nullptr) {
        local.SetOption('0');
        local.SetOption('n');
        helper = &local;
    }
    TMemoryStream source = testing::StreamOf(input);
    TMemoryStream dest;
    Deflate(source, dest, helper);
    return dest.Data();
}

std::vector<DfToken> TokensOf(const Bytes& input, TAbDeflateHelper* helper = nullptr) {
    const Bytes compressed = DeflateN(input, helper);
    testing::DfBlockReader reader(compressed);
    const auto blocks = reader.ReadAll();
    EXPECT_EQ(reader.Output(), input);
    return testing::AllTokens(blocks);
}

struct TokenCase {
    const char* name;
    std::string input;
    std::vector<DfToken> tokens;
};

class MatchLoopTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(MatchLoopTokens, GivesTheTokens) {
    EXPECT_EQ(TokensOf(Of(GetParam().input)), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchLoopTokens,
    ::testing::Values(
        TokenCase{"empty", "", {}},
        TokenCase{"one_byte", "a", {Lit('a')}},
        TokenCase{"two_bytes", "ab", {Lit('a'), Lit('b')}},
        // Nothing earlier to match: three literals.
        TokenCase{"three_equal", "zzz", {Lit('z'), Lit('z'), Lit('z')}},
        // The pending length-3 match covers the last two bytes.
        TokenCase{"four_equal", "zzzz", {Lit('z'), Match(3, 1)}},
        TokenCase{"final_pending_match", "abcXabc",
                  {Lit('a'), Lit('b'), Lit('c'), Lit('X'), Match(3, 4)}},
        // At 11 "abcd" (4) is deferred; at 12 "bcdef" (5) is longer, so
        // the deferred match shrinks to the literal 'a'.
        TokenCase{"lazy_match",
                  "abcdQbcdefRabcdef",
                  {Lit('a'), Lit('b'), Lit('c'), Lit('d'), Lit('Q'), Match(3, 4), Lit('e'),
                   Lit('f'), Lit('R'), Lit('a'), Match(5, 7)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchLoop, LongRunIsOneLiteralThenLongestMatchesAtDistanceOne) {
    const auto tokens = TokensOf(Bytes(1000, 'A'));
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0], Lit('A'));
    EXPECT_EQ(tokens[1], Match(258, 1));
    EXPECT_EQ(tokens[2], Match(258, 1));
    EXPECT_EQ(tokens[3], Match(258, 1));
    EXPECT_EQ(tokens[4], Match(225, 1));
}

// Printable filler in which the marker bytes 1, 2, 3 never occur.
Bytes Filler(size_t n, uint32_t seed) {
    Bytes b = testing::RandomBytes(n, seed);
    for (auto& x : b) x = static_cast<uint8_t>(0x20 + x % 0x5F);
    return b;
}

// The token that starts at input offset `at`, or a null token.
DfToken TokenAt(const std::vector<DfToken>& tokens, size_t at) {
    size_t offset = 0;
    for (const auto& t : tokens) {
        if (offset == at) return t;
        offset += t.length == 0 ? 1 : static_cast<size_t>(t.length);
    }
    return {-1, -1};
}

class TooFarRule : public ::testing::TestWithParam<std::pair<size_t, bool>> {};

// A length-3 match is used up to distance 4096 and never beyond.
TEST_P(TooFarRule, ThreeByteMatchDistance) {
    const auto [distance, used] = GetParam();
    Bytes input = {1, 2, 3};
    const Bytes filler = Filler(distance - 3, 21);
    input.insert(input.end(), filler.begin(), filler.end());
    input.insert(input.end(), {1, 2, 3, 4, 5});
    const auto tokens = TokensOf(input);
    if (used) EXPECT_EQ(TokenAt(tokens, distance), Match(3, static_cast<int>(distance)));
    else EXPECT_EQ(TokenAt(tokens, distance), Lit(1));
}

INSTANTIATE_TEST_SUITE_P(Distances, TooFarRule,
                         ::testing::Values(std::make_pair(size_t{4095}, true),
                                           std::make_pair(size_t{4096}, true),
                                           std::make_pair(size_t{4097}, false),
                                           std::make_pair(size_t{9000}, false)));

class WindowLimit : public ::testing::TestWithParam<std::pair<size_t, bool>> {};

// A 300-byte block repeated at distance W (32768) is found; at W + 1 it is not.
TEST_P(WindowLimit, RepeatAtDistance) {
    const auto [distance, found] = GetParam();
    const Bytes block = testing::RandomBytes(300, 31);
    Bytes input = block;
    const Bytes filler = Filler(distance - block.size(), 32);
    input.insert(input.end(), filler.begin(), filler.end());
    input.insert(input.end(), block.begin(), block.end());
    const auto tokens = TokensOf(input);
    const DfToken t = TokenAt(tokens, distance);
    if (found) EXPECT_EQ(t, Match(258, static_cast<int>(distance)));
    else EXPECT_EQ(t.length, 0);
}

INSTANTIATE_TEST_SUITE_P(Distances, WindowLimit,
                         ::testing::Values(std::make_pair(size_t{32767}, true),
                                           std::make_pair(size_t{32768}, true),
                                           std::make_pair(size_t{32769}, false)));

// The text check doubles the chain limit (32 -> 64) of option 'n' once a
// block represents exactly 1024 bytes with no zero byte among them. The
// data below has 48 earlier occurrences of a marker; only the oldest one
// continues like the last, so it is found only with the doubled limit.
class TextCheck : public ::testing::Test {
protected:
    static constexpr size_t kRecords = 48;

    static Bytes Build(bool zeroInFirstKilobyte) {
        Bytes input = Filler(1100, 41);  // literals only: the check fires at 1024
        if (zeroInFirstKilobyte) input[500] = 0;
        const Bytes tail = Filler(40, 42);
        for (size_t i = 0; i < kRecords; ++i) {
            input.insert(input.end(), {1, 2, 3});
            if (i == 0) input.insert(input.end(), tail.begin(), tail.end());
            else {
                const Bytes other = Filler(40, static_cast<uint32_t>(100 + i));
                input.insert(input.end(), other.begin(), other.end());
            }
        }
        markerAt_ = input.size();
        input.insert(input.end(), {1, 2, 3});
        input.insert(input.end(), tail.begin(), tail.end());
        return input;
    }
    static size_t markerAt_;
};
size_t TextCheck::markerAt_ = 0;

TEST_F(TextCheck, TextDoublesTheSearch) {
    const Bytes input = Build(false);
    const DfToken t = TokenAt(TokensOf(input), markerAt_);
    EXPECT_EQ(t.length, 43);  // the oldest record, 48 candidates back
}

TEST_F(TextCheck, AZeroByteKeepsTheSearch) {
    const Bytes input = Build(true);
    const DfToken t = TokenAt(TokensOf(input), markerAt_);
    EXPECT_NE(t.length, 43);
}

TEST_F(TextCheck, OnlyOptionNIsDoubled) {
    const Bytes input = Build(false);
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption('2');  // same search settings as the default record, letter '2'
    const DfToken t = TokenAt(TokensOf(input, &helper), markerAt_);
    EXPECT_NE(t.length, 43);
}

// Progress lands only on multiples of 4096 processed bytes, rounded half to
// even. The input has no repeated three-byte sequence, so every byte is a
// literal and every multiple is reached (the last two bytes are not counted).
TEST(DeflateProgress, PercentagesAtEvery4096Bytes) {
    Bytes input;
    for (int i = 0; i < 16384; ++i) input.insert(input.end(), {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
    ASSERT_EQ(input.size(), 32768u);
    std::vector<int> seen;
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption('n');
    helper.SourceSize = -1;
    helper.ProgressHandler = [&seen](int percent) { seen.push_back(percent); };
    EXPECT_EQ(TokensOf(input, &helper).size(), input.size());
    EXPECT_EQ(seen, (std::vector<int>{12, 25, 38, 50, 62, 75, 88}));
}

TEST(DeflateProgress, NoReportUnder4096Bytes) {
    int calls = 0;
    TAbDeflateHelper helper;
    helper.SourceSize = -1;
    helper.ProgressHandler = [&calls](int) { ++calls; };
    TokensOf(Filler(4000, 5), &helper);
    EXPECT_EQ(calls, 0);
}

TEST(DeflateProgress, HandlerExceptionAbortsAndPassesThrough) {
    struct Abort {};
    TAbDeflateHelper helper;
    helper.SourceSize = -1;
    helper.ProgressHandler = [](int) { throw Abort{}; };
    TMemoryStream source = testing::StreamOf(Filler(20000, 6));
    TMemoryStream dest;
    EXPECT_THROW(Deflate(source, dest, &helper), Abort);
}

}  // namespace
}  // namespace tavzip
