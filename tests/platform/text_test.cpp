/*
 * Checks the byte-level text helpers: ASCII-only case folding and comparison, trimming of bytes at
 * or below the space or of a given set, and Printable's replacement of control bytes and its cut
 * at a byte limit that never splits a UTF-8 sequence. Each table row runs through every helper it
 * names, and SameText runs in both orders.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace tavzip {
namespace {

using namespace std::string_literals;

TEST(Text, UpperCaseAndSameTextFoldAsciiLettersOnly) {
    struct Case {
        std::string a, upperA, b;
        bool same;
    };
    const Case cases[] = {
        {"cat.dbf", "CAT.DBF", "CAT.DBF", true},
        {"Auth=Login", "AUTH=LOGIN", "aUTH=lOGIN", true},
        {"", "", "", true},
        {"@[`{", "@[`{", "`{@[", false},                    // the bytes beside the letters do not fold
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", "\xC3\x89T\xC3\x89", false},  // UTF-8 letters stand
        {"\xE9", "\xE9", "\xC9", false},                    // nor do single-byte ones
        {"abc", "ABC", "abcd", false},
        {"a\0b"s, "A\0B"s, "A\0B"s, true},                 // a NUL is an ordinary byte
        {"a\0b"s, "A\0B"s, "A"s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperCase(c.a), c.upperA) << c.a;
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        // SameText is checked in both orders, so a comparison that held only one way round would
        // fail here.
        EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

// Every byte from 0 to 32 counts as blank, so NUL and the controls go, but DEL (127) and bytes
// above 127 stay. In the second row the trailing DEL stops the right trim, so the 0x1F before it
// is kept as well.
TEST(Text, TrimRemovesEveryByteAtOrBelowTheSpace) {
    struct Case {
        std::string in, both, left, right;
    };
    const Case cases[] = {
        {"  value  ", "value", "value  ", "  value"},
        {"\t\r\n\x01 a b \x1F\x7F", "a b \x1F\x7F", "a b \x1F\x7F", "\t\r\n\x01 a b \x1F\x7F"},
        {"\0x\0"s, "x", "x\0"s, "\0x"s},
        {" \t\r\n", "", "", ""},
        {"", "", "", ""},
        {"\xA0z\xA0", "\xA0z\xA0", "\xA0z\xA0", "\xA0z\xA0"},  // bytes above 127 are never blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.in), c.both) << c.in;
        EXPECT_EQ(TrimLeft(c.in), c.left) << c.in;
        EXPECT_EQ(TrimRight(c.in), c.right) << c.in;
    }
}

// The narrower blank sets in use: spaces only around file masks, spaces and
// TABs in initialisation files.
TEST(Text, TrimCharsRemovesOnlyTheGivenBlanks) {
    struct Case {
        std::string in, blanks, out;
    };
    // When only the space is given, a TAB, CR or control byte next to the text ends the trim and
    // stays. The escape sequence in the last row loses only its outer TAB and spaces.
    const Case cases[] = {
        {"  CAT.DBF  ", " ", "CAT.DBF"},
        {" \tCAT.DBF\t ", " ", "\tCAT.DBF\t"},
        {"\x01 *.DBF \r", " ", "\x01 *.DBF \r"},
        {"   ", " ", ""},
        {"", " ", ""},
        {" \t Host \t ", " \t", "Host"},
        {"\t\rsmtp.example\r\t", " \t", "\rsmtp.example\r"},
        {"\t \x1B]0;x\x07 ", " \t", "\x1B]0;x\x07"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimChars(c.in, c.blanks), c.out) << c.in;
}

TEST(Text, PrintableBlanksControlsAndCutsBeforeASequence) {
    struct TCase {
        std::string In;
        size_t Limit;
        std::string Out;
    };
    // Each control byte, whether CR, LF, TAB, DEL or 0x01, becomes one space. The limit counts
    // bytes: with a limit of 4, the two-byte letter at bytes 3 and 4 does not fit whole, so only
    // "caf" remains.
    const TCase cases[] = {
        {"a\r\nb\tc\x7f\x01", std::string::npos, "a  b c  "},
        {"caf\xc3\xa9!", 4, "caf"},  // not half of the two-byte letter
        {"caf\xc3\xa9!", 5, "caf\xc3\xa9"},
        {"", 3, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(Printable(c.In, c.Limit), c.Out) << c.In;
}

}  // namespace
}  // namespace tavzip
