// Path rules of the main window.

#include "app/path_rules.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace tavzip {
namespace {

// The cases give the accepted shape: TAV in either case first, then anything, then exactly ten
// digits and .ZIP at the very end, on an entry that is not a directory; attributes other than
// faDirectory do not matter.
TEST(PathRulesTest, IsArchiveNameAcceptsTheArchiveShapeOnly) {
    const struct {
        const char* Name;
        int32_t Attr;
        bool Expected;
    } cases[] = {
        {"TAV12345-2612151030.ZIP", faArchive, true},
        {"tav12345-2612151030.zip", faArchive, true},
        {"TAV-2612151030.ZIP", 0, true},      // no SCIS ID, still the shape
        {"TAV2612151030.ZIP", 0, true},       // 17 characters, digits after TAV
        {"TA2612151030.ZIP", 0, false},
        {"TAV12612151030.ZIP", faDirectory, false},
        {"TAV123-26121510.ZIP", 0, false},    // eight digits only
        {"TAV123-2612151030.ZIP.BAK", 0, false},
        {"TAV123-2612151030.ZIPX", 0, false},
        {"TAV123-261215103X.ZIP", 0, false},
        {"TAV0123456789.ZIP", 0, true},
        {"TAV123456789.ZIP", 0, false},       // 16 characters
        {"XTAV123-2612151030.ZIP", 0, false},
        {"TAVX 2612151030.ZIP", faReadOnly | faHidden, true},
    };
    for (const auto& c : cases) {
        TSearchRec entry;
        entry.Name = c.Name;
        entry.Attr = c.Attr;
        EXPECT_EQ(IsArchiveName(entry), c.Expected) << c.Name;
    }
}

// Only the program's own unfinished archives are clean-up's business.
TEST(PathRulesTest, IsTemporaryArchiveNameTakesTheProgramsOwnShapeOnly) {
    // Here the shape is a tilde, TAV in either case, an ID of at least one character with blanks
    // allowed, a hyphen, exactly ten digits and .ZIP at the end, on an entry that is not a
    // directory.
    const struct {
        const char* Name;
        int32_t Attr;
        bool Expected;
    } cases[] = {
        {"~TAV12345-2612151030.ZIP", faArchive, true},
        {"~tav1-2612151030.zip", 0, true},
        {"~TAV A B-2612151030.ZIP", 0, true},   // an ID with blanks, as typed
        {"~TAVERN.ZIP", 0, false},
        {"~TAV-2612151030.ZIP", 0, false},      // no ID: never made by the program
        {"~TAV12612151030.ZIP", 0, false},      // no hyphen
        {"~TAV1-261215103.ZIP", 0, false},      // nine digits
        {"~TAV1-2612151030.ZIP.TMP", 0, false},
        {"TAV1-2612151030.ZIP", 0, false},      // a finished archive
        {"~TAV1-2612151030.ZIP", faDirectory, false},
    };
    for (const auto& c : cases) {
        TSearchRec entry;
        entry.Name = c.Name;
        entry.Attr = c.Attr;
        EXPECT_EQ(IsTemporaryArchiveName(entry), c.Expected) << c.Name;
    }
}

// A path of three or more characters, or one ending in a colon, gains a trailing backslash if it
// lacks one; the empty path and one- or two-character names such as D or ab come back unchanged.
TEST(PathRulesTest, EnsureBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},       {"D:", "D:\\"},           {"D", "D"},
        {"ab", "ab"},   {"C:\\Pelmark", "C:\\Pelmark\\"}, {"C:\\Pelmark\\", "C:\\Pelmark\\"},
        {"D:\\", "D:\\"}, {"abc", "abc\\"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EnsureBackslash(in), out) << in;
}

TEST(PathRulesTest, ArchiveFileNameAndScisIdRules) {
    // The year keeps its last two digits and the other fields are padded to two, so 2026, 3, 5, 9,
    // 7 gives 2603050907 and 2000 gives 00; the ID is copied as given, blanks included.
    EXPECT_EQ(ArchiveFileName("12345", 2026, 3, 5, 9, 7), "TAV12345-2603050907.ZIP");
    EXPECT_EQ(ArchiveFileName("A B", 2000, 12, 31, 23, 59), "TAVA B-0012312359.ZIP");
    EXPECT_EQ(ScisIdProblem("12345"), "");
    EXPECT_EQ(ScisIdProblem("AB 12.X"), "");
    for (const char* bad : {"..\\..\\X", "A/B", "C:", "A*", "A?", "A\"", "A<", "A>", "A|", "A\tB"})
        EXPECT_NE(ScisIdProblem(bad), "") << bad;
    // The length 3 keeps the NUL byte inside the string; built from the literal alone, the text
    // would end at A.
    EXPECT_NE(ScisIdProblem(std::string("A\0B", 3)), "");
}

TEST(PathRulesTest, TrimAndExtractFileName) {
    EXPECT_EQ(Trim(" \t C:\\Data \r\n"), "C:\\Data");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(ExtractFileName("C:\\a\\TAV1-2612151030.ZIP"), "TAV1-2612151030.ZIP");
    // A drive colon ends the folder part just as a backslash does.
    EXPECT_EQ(ExtractFileName("D:x.zip"), "x.zip");
    EXPECT_EQ(ExtractFileName("x.zip"), "x.zip");
}

}  // namespace
}  // namespace tavzip
