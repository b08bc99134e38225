// The initialisation-file reader against the Windows reading rules.

#include "formats/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_drive.h"

namespace tavzip {
namespace {

// Section and key names match regardless of case, and blanks around brackets, names and values are
// dropped. Quotes keep the blanks inside them. A line starting with ';' is skipped, so Port=99 is
// ignored. LF and CRLF both end lines. The first Host in the section wins over the later "second",
// and Host in [Other] is never read.
TEST(IniFileTest, NamesMatchWithoutCaseAndBlanksAreTrimmed) {
    const TIniFile ini = TIniFile::FromText(
        "; settings\r\n"
        "[Other]\r\n"
        "Host=wrong\r\n"
        "  [ mailsender ]  \r\n"
        "  HOST  =  smtp.school.example  \r\n"
        "from=\"  library@school.example  \"\r\n"
        ";Port=99\r\n"
        "Port = 2525\n"
        "Host=second\n");
    EXPECT_EQ(ini.ReadString("MailSender", "Host", "x"), "smtp.school.example");
    EXPECT_EQ(ini.ReadString("MAILSENDER", "From", "x"), "  library@school.example  ");
    EXPECT_EQ(ini.ReadInteger("MailSender", "Port", 25), 2525);
    EXPECT_EQ(ini.ReadString("MailSender", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Nowhere", "Host", "default"), "default");
}

// The later [a] section is not read at all, so its z=4 is not found.
TEST(IniFileTest, FirstSectionOfANameIsTheOneRead) {
    const TIniFile ini = TIniFile::FromText("[A]\nx=1\n[B]\ny=2\n[a]\nx=3\nz=4\n");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "z", "none"), "none");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
}

// A key above the first section cannot be reached, not even with an empty section name. A last
// line without a line end is still read.
TEST(IniFileTest, KeysBeforeAnySectionAndLinesWithoutEqualsAreIgnored) {
    const TIniFile ini = TIniFile::FromText("Host=outside\n[MailSender]\nnoise line\nHost=inside");
    EXPECT_EQ(ini.ReadString("MailSender", "Host", ""), "inside");
    EXPECT_EQ(ini.ReadString("", "Host", "none"), "none");
}

// A 5000-character value comes back as its first 2047 characters.
TEST(IniFileTest, ValuesAreCutAt2047Characters) {
    const std::string longValue(5000, 'v');
    const TIniFile ini = TIniFile::FromText("[S]\nk=" + longValue + "\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(2047, 'v'));
}

// Quotes are removed only when a value both starts and ends with one and has at least two
// characters. A lone quote stays as it is.
TEST(IniFileTest, QuotesAreRemovedOnlyWhenTheyEncloseTheWholeValue) {
    const TIniFile ini = TIniFile::FromText("[S]\na=\"x\"\nb=\"x\nc=x\"\nd=\"\"\ne=\"\n");
    EXPECT_EQ(ini.ReadString("S", "a", ""), "x");
    EXPECT_EQ(ini.ReadString("S", "b", ""), "\"x");
    EXPECT_EQ(ini.ReadString("S", "c", ""), "x\"");
    EXPECT_EQ(ini.ReadString("S", "d", "def"), "");
    EXPECT_EQ(ini.ReadString("S", "e", ""), "\"");
}

struct IntegerCase {
    const char* Text;
    int32_t Expected;  // with default 25
};

class IniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

// The whole value must be a number, decimal or 0x/0X hexadecimal. Hexadecimal up to 32 bits wraps,
// so 0xFFFFFFFF gives -1. Anything wider, or decimal outside the int32 range, gives the default
// 25.
TEST_P(IniIntegerTest, ReadsDecimalAndHexadecimalOrGivesTheDefault) {
    const TIniFile ini = TIniFile::FromText(std::string("[MailSender]\nPort=") + GetParam().Text + "\n");
    EXPECT_EQ(ini.ReadInteger("MailSender", "Port", 25), GetParam().Expected) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(Values, IniIntegerTest,
                         ::testing::Values(IntegerCase{"587", 587}, IntegerCase{"0x1D", 29}, IntegerCase{"0X1d", 29},
                                           IntegerCase{"-7", -7}, IntegerCase{"+8", 8}, IntegerCase{"abc", 25},
                                           IntegerCase{"", 25}, IntegerCase{"12abc", 25}, IntegerCase{"0x", 25},
                                           IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"0x123456789", 25},
                                           IntegerCase{"2147483647", 2147483647},
                                           IntegerCase{"2147483648", 25},
                                           IntegerCase{"-2147483648", -2147483647 - 1},
                                           IntegerCase{"99999999999999999999", 25}));

// ReadBool reads the value as an integer, so "yes" gives whatever default is passed, while 1, -1
// and 0x10 are all true.
TEST(IniFileTest, FlagsAreIntegersWhereAnyNonZeroIsTrue) {
    const TIniFile ini = TIniFile::FromText("[S]\nyes=yes\none=1\nzero=0\nneg=-1\nhex=0x10\n");
    EXPECT_FALSE(ini.ReadBool("S", "yes", false));
    EXPECT_TRUE(ini.ReadBool("S", "yes", true));  // not an integer: the default
    EXPECT_TRUE(ini.ReadBool("S", "one", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "neg", false));
    EXPECT_TRUE(ini.ReadBool("S", "hex", false));
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
}

// The file is written with a forward slash and opened with a backslash drive path. A missing file
// gives the defaults rather than an error.
TEST(IniFileTest, ReadsAFileOnADrivePathAndAMissingFileGivesDefaults) {
    testing::TTempDrive drive;
    drive.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=mail.example.org\r\nAuthenticate=1\r\n");
    const TIniFile ini(drive.Path("Pelmark\\PELEDIT.INI"));
    EXPECT_EQ(ini.ReadString("MailSender", "Host", ""), "mail.example.org");
    EXPECT_TRUE(ini.ReadBool("MailSender", "Authenticate", false));

    const TIniFile missing(drive.Path("Pelmark\\NOPE.INI"));
    EXPECT_EQ(missing.ReadString("MailSender", "Host", "d"), "d");
    EXPECT_EQ(missing.ReadInteger("MailSender", "Port", 25), 25);
}

}  // namespace
}  // namespace tavzip
