/*
 * Compares the shared TAbDfTranslator with a plain linear search of LengthBase and DistanceBase,
 * for every length 3..258 and every distance 1..65536. It also checks lengths past 258 and the
 * assertions raised for values out of range.
 */
#include "deflate/translator.h"

#include <gtest/gtest.h>

#include "deflate/code_tables.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// The symbol whose base is the largest base not above the value, found by
// a plain search of the base tables.
int SearchLength(int length) {
    // The search below stops at index 27 (symbol 284), so length 258 is mapped to 285 before the
    // search starts.
    if (length == 258) return 285;
    int s = 0;
    while (s + 1 < 28 && LengthBase[s + 1] <= length) ++s;
    return 257 + s;
}

int SearchDistance(int distance) {
    int d = 0;
    while (d + 1 < 32 && static_cast<int>(DistanceBase[d + 1]) <= distance) ++d;
    return d;
}

TEST(TAbDfTranslator, AgreesWithTheBaseTablesEverywhere) {
    const TAbDfTranslator& t = SharedTranslator();
    for (int length = 3; length <= 258; ++length) ASSERT_EQ(t.TranslateLength(length), SearchLength(length)) << length;
    // Lengths from 259 up to 65536 are still accepted and give 285; only 65537 and above are
    // rejected.
    EXPECT_EQ(t.TranslateLength(259), 285);
    EXPECT_EQ(t.TranslateLength(65536), 285);
    for (int distance = 1; distance <= 65536; ++distance)
        ASSERT_EQ(t.TranslateDistance(distance), SearchDistance(distance)) << distance;
}

TEST(TAbDfTranslator, RejectsOutOfRangeValues) {
    const TAbDfTranslator& t = SharedTranslator();
    EXPECT_THROW(t.TranslateLength(2), EAssertionFailed);
    EXPECT_THROW(t.TranslateLength(65537), EAssertionFailed);
    EXPECT_THROW(t.TranslateDistance(0), EAssertionFailed);
    try {
        t.TranslateDistance(65537);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "TAbDfTranslator.Translate: distance should be 1..65536");
    }
}

}  // namespace
}  // namespace tavzip
