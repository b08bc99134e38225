/*
 * Checks the TAbDeflateHelper settings record. SetOption applies, for each known letter, a row of
 * option bits, sufficient length, chain length and lazy limit. Hand-set values or options switch
 * the letter to '?'. Assign copies settings but not the byte counters.
 */
#include "deflate/deflate_helper.h"

#include <gtest/gtest.h>

namespace tavzip {
namespace {

struct LetterCase {
    char letter;
    int32_t options;
    int32_t sufficient;
    int32_t chain;
    int32_t lazy;
};

class SetOptionLetters : public ::testing::TestWithParam<LetterCase> {};

// Starting from '0' with Deflate64 and Adler-32 set and lazy matching off,
// so that "others kept" is visible.
TEST_P(SetOptionLetters, AppliesTheRow) {
    const LetterCase& c = GetParam();
    TAbDeflateHelper h;
    h.SetOption('0');
    // Every row keeps the same 48 beside the low bits its letter sets, which is what "others kept"
    // looks for.
    h.SetOptions(OptStoredBlocks | OptDeflate64 | OptAdler32);
    h.SetOption(c.letter);
    EXPECT_EQ(h.Options(), c.options);
    EXPECT_EQ(h.SufficientLength(), c.sufficient);
    EXPECT_EQ(h.MaxChainLength(), c.chain);
    EXPECT_EQ(h.LazyMatchLimit(), c.lazy);
    // OptionLetter reports the lower-case form, so 'N' reads back as 'n' ('N' + 32).
    EXPECT_EQ(h.OptionLetter(), c.letter >= 'A' && c.letter <= 'Z' ? c.letter + 32 : c.letter);
}

INSTANTIATE_TEST_SUITE_P(Table, SetOptionLetters,
                         ::testing::Values(LetterCase{'0', 48 | 1, 8, 32, 16},
                                           LetterCase{'2', 48 | 15, 8, 32, 16},
                                           LetterCase{'f', 48 | 7, 4, 32, 6},
                                           LetterCase{'n', 48 | 15, 16, 32, 24},
                                           LetterCase{'N', 48 | 15, 16, 32, 24},
                                           LetterCase{'s', 48 | 7, 4, 4, 4},
                                           LetterCase{'x', 48 | 15, 64, 4096, 258}));

TEST(TAbDeflateHelper, DefaultsAndTheCurrentLetterRule) {
    TAbDeflateHelper h;
    EXPECT_EQ(h.SufficientLength(), 8);
    EXPECT_EQ(h.MaxChainLength(), 32);
    EXPECT_EQ(h.LazyMatchLimit(), 16);
    EXPECT_EQ(h.Options(), 15);
    EXPECT_EQ(h.OptionLetter(), 'n');
    EXPECT_EQ(h.SlidingWindowSize, 32768);
    EXPECT_EQ(h.EncryptionCheckValue, -1);
    // The row is not applied to the letter already current: sufficient length stays 8 instead of
    // the row's 16, which appears only after the detour through '0'.
    h.SetOption('n');  // already current: nothing changes
    EXPECT_EQ(h.SufficientLength(), 8);
    h.SetOption('q');  // not in the table
    EXPECT_EQ(h.OptionLetter(), 'n');
    h.SetOption('0');
    h.SetOption('n');
    EXPECT_EQ(h.SufficientLength(), 16);
}

TEST(TAbDeflateHelper, SettersRaiseToFourAndMarkHandTuned) {
    TAbDeflateHelper h;
    h.SetSufficientLength(8);  // same value: no change
    EXPECT_EQ(h.OptionLetter(), 'n');
    // Values below four are raised to four, so 2 and -5 both become 4, but a chain length of -1 is
    // kept as given.
    h.SetSufficientLength(2);
    EXPECT_EQ(h.SufficientLength(), 4);
    EXPECT_EQ(h.OptionLetter(), '?');
    h.SetMaxChainLength(-1);
    EXPECT_EQ(h.MaxChainLength(), -1);
    h.SetLazyMatchLimit(-5);
    EXPECT_EQ(h.LazyMatchLimit(), 4);
    TAbDeflateHelper g;
    g.SetOptions(15);
    EXPECT_EQ(g.OptionLetter(), 'n');
    // 15 is already in force and keeps 'n'; 7 differs and so marks the settings hand-tuned.
    g.SetOptions(7);
    EXPECT_EQ(g.OptionLetter(), '?');
    // A letter after '?' applies again.
    g.SetOption('s');
    EXPECT_EQ(g.MaxChainLength(), 4);
}

TEST(TAbDeflateHelper, AssignCopiesSettingsButNotResults) {
    TAbDeflateHelper a;
    a.SetOption('x');
    a.SourceSize = 123;
    a.SlidingWindowSize = 4096;
    a.LogFileName = "log";
    a.BytesWritten = 5;
    a.SourceBytesRead = 6;
    TAbDeflateHelper b;
    // BytesWritten and SourceBytesRead are results of a run, so b keeps zeros rather than a's 5
    // and 6.
    b.Assign(a);
    EXPECT_EQ(b.OptionLetter(), 'x');
    EXPECT_EQ(b.MaxChainLength(), 4096);
    EXPECT_EQ(b.SourceSize, 123);
    EXPECT_EQ(b.SlidingWindowSize, 4096);
    EXPECT_EQ(b.LogFileName, "log");
    EXPECT_EQ(b.BytesWritten, 0);
    EXPECT_EQ(b.SourceBytesRead, 0);
}

}  // namespace
}  // namespace tavzip
