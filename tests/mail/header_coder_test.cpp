// Encoded words for header texts, the header charset of each locale and the
// Shift-JIS to ISO-2022-JP conversion.
#include <gtest/gtest.h>

#include <string>

#include "mail/encoded_words.h"
#include "mail/header_coder.h"

namespace tavzip {
namespace {

std::string Q(const std::string& text, const std::string& specials = "") {
    // Q encoding with ISO-8859-1 as the declared charset and bit8 transfer; specials lists extra
    // characters that force a word to be encoded.
    return EncodeHeaderText(text, specials, 'Q', bit8, "ISO-8859-1");
}

TEST(EncodeHeaderTextTest, QEncodingOfWordsAndRuns) {
    struct {
        std::string text, expected;
    } const cases[] = {
        {"TAV Data from Plain School", "TAV Data from Plain School"},
        {"TAV Data from Ecole Fran\xE7" "aise", "TAV Data from Ecole =?ISO-8859-1?Q?Fran=E7aise?="},
        {"TAV Data from \xC9" "cole Fran\xE7" "aise de Paris",
         "TAV Data from =?ISO-8859-1?Q?=C9cole_Fran=E7aise?= de Paris"},
        {"\xE9=?_x", "=?ISO-8859-1?Q?=E9=3D=3F=5Fx?="},
        {"a \xE9\t\xE9 b", "a =?ISO-8859-1?Q?=E9=09=E9?= b"},
        {"", ""},
        {"  lead and trail  ", "  lead and trail  "},
    };
    // Only words with bytes above 127, or with specials, are encoded. Neighbouring such words
    // share one encoded word with '_' for the blank, and '=', '?', '_' and tab are hex-escaped.
    for (const auto& c : cases) EXPECT_EQ(Q(c.text), c.expected) << c.text;
    // Extra specials force encoding of otherwise plain words.
    EXPECT_EQ(Q("Smith, John", "\"(),.:;<>@[]\\"), "=?ISO-8859-1?Q?Smith=2C?= John");
}

TEST(EncodeHeaderTextTest, LongRunsContinueWithinSeventyFiveCharacters) {
    // Each 0xFC becomes "=FC", three characters. With the 15-character prefix and "?=", 19 bytes
    // take 15 + 57 + 2 = 74 characters, while 20 would exceed 75.
    const std::string encoded = Q(std::string(60, '\xFC'));
    size_t start = 0;
    int words = 0;
    for (;;) {
        const size_t end = encoded.find("\r\n\t", start);
        const std::string word = encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_LE(word.size(), 75u);
        EXPECT_EQ(word.substr(0, 15), "=?ISO-8859-1?Q?");
        EXPECT_EQ(word.substr(word.size() - 2), "?=");
        ++words;
        if (end == std::string::npos) break;
        // Words are separated by folding, CR LF followed by a tab, so the next word starts three
        // characters later.
        start = end + 3;
    }
    EXPECT_EQ(words, 4);  // 19 + 19 + 19 + 3 bytes
    EXPECT_EQ(testing::DecodeHeaderText(encoded), std::string(60, '\xFC')) << "no byte lost or doubled at a split";
}

TEST(EncodeHeaderTextTest, BEncodingAndEightBitPassThrough) {
    // Two bytes B-encode to one padded group and the plain word stays plain; with '8', the bytes
    // pass through unchanged.
    EXPECT_EQ(EncodeHeaderText("\xB0\xA1 abc", "", 'B', bit8, "EUC-KR"), "=?EUC-KR?B?sKE=?= abc");
    EXPECT_EQ(EncodeHeaderText("\xB0\xA1 abc", "", '8', bit8, "EUC-KR"), "\xB0\xA1 abc");
}

TEST(ChooseHeaderCharsetTest, FollowsThePrimaryLanguageOfTheLocale) {
    struct {
        const char* locale;
        const char* charset;
        char encoding;
        TTransfer transfer;
    } const cases[] = {
        {"zh_CN.UTF-8", "GB2312", 'B', bit8}, {"zh_TW", "Big5", 'B', bit8},
        {"ja_JP.eucJP", "ISO-2022-JP", 'B', iso2022jp}, {"ko_KR", "EUC-KR", 'B', bit8},
        {"fr_FR.UTF-8", "ISO-8859-1", 'Q', bit8}, {"C", "ISO-8859-1", 'Q', bit8},
    };
    for (const auto& c : cases) {
        // Chinese is told apart by territory (GB2312 versus Big5); only Japanese uses iso2022jp
        // transfer, and "C" falls back to ISO-8859-1 with Q.
        const THeaderCharset choice = ChooseHeaderCharset(LocaleOfName(c.locale));
        EXPECT_EQ(choice.CharSet, c.charset) << c.locale;
        EXPECT_EQ(choice.Encoding, c.encoding) << c.locale;
        EXPECT_EQ(choice.Transfer, c.transfer) << c.locale;
    }
}

TEST(ToIso2022JpTest, ConvertsDoubleByteAndHalfWidthKatakana) {
    // "A" + hiragana a (82 A0) + kanji (8A BF) + "b"
    EXPECT_EQ(ToIso2022Jp("A\x82\xA0\x8A\xBF" "b"), "A\x1B$B\x24\x22\x34\x41\x1B(Bb");
    // half-width ka + voiced mark, ha + semi-voiced mark, a lone "o"
    EXPECT_EQ(ToIso2022Jp("\xB6\xDE\xCA\xDF\xB5"), "\x1B$B\x25\x2C\x25\x51\x25\x2A\x1B(B");
    // a lead byte without a valid trail byte is dropped with it
    EXPECT_EQ(ToIso2022Jp("x\x81\x20y"), "xy");
    EXPECT_EQ(ToIso2022Jp("plain"), "plain");
    // The conversion happens before B encoding, so the encoded bytes include both escape
    // sequences.
    EXPECT_EQ(EncodeHeaderText("\x82\xA0", "", 'B', iso2022jp, "ISO-2022-JP"), "=?ISO-2022-JP?B?GyRCJCIbKEI=?=");
}

}  // namespace
}  // namespace tavzip
