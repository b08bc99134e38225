// Date and time pictures: the pictures the main window uses, packing, the
// invalid-date mark and reading dates back with a century epoch.

#include "formats/date_picture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_locale.h"

namespace tavzip {
namespace {

// Month names come from the locale; the tests pin the C locale (English).
class DatePictureTest : public ::testing::Test {
protected:
    // Saves LC_ALL so that TearDown can restore it, or unset it again if it was not set before.
    void SetUp() override {
        const char* old = std::getenv("LC_ALL");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        if (hadOld_) setenv("LC_ALL", old_.c_str(), 1);
        else unsetenv("LC_ALL");
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// Pack drops the padding of the upper-case fields, as "DD" giving "5" rather than " 5". The
// zero-padded lower-case fields ("dd", "mm") stay two digits even when packed.
struct FormatCase {
    const char* Picture;
    TCalendarDate Date;
    bool Pack;
    const char* Expected;
};

// Unpacked "DD nnnnnnnnn yyyy" on 5 March pads the day to two places and the month name to nine
// letters: " 5 March     2007", 17 characters. "NNN" gives three upper-case letters of the month,
// and "wwwwwwwww" gives the weekday name.
TEST_F(DatePictureTest, FormatsDates) {
    const FormatCase cases[] = {
        {"yymmdd", {2007, 3, 5}, false, "070305"},
        {"yy", {2026, 12, 31}, false, "26"},
        {"yy", {2000, 1, 1}, false, "00"},
        {"yyyymmdd", {1999, 11, 30}, false, "19991130"},
        {"DD nnnnnnnnn yyyy", {2007, 3, 15}, true, "15 March 2007"},
        {"DD nnnnnnnnn yyyy", {2007, 3, 5}, true, "5 March 2007"},
        {"DD nnnnnnnnn yyyy", {2007, 3, 5}, false, " 5 March     2007"},
        {"DD nnnnnnnnn yyyy", {2026, 9, 25}, true, "25 September 2026"},
        {"DD NNN yyyy", {2026, 12, 1}, true, "1 DEC 2026"},
        {"dd/mm/yyyy", {2026, 2, 9}, true, "09/02/2026"},
        {"MM-DD", {2026, 2, 9}, true, "2-9"},
        {"wwwwwwwww", {2026, 12, 15}, true, "Tuesday"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatDatePicture(c.Picture, c.Date, c.Pack), c.Expected) << c.Picture;
}

// A missing date turns every picture letter into a blank and keeps the separators. Pack is
// ignored, so the width stays that of the picture.
TEST_F(DatePictureTest, TheInvalidDateMarkBlanksEveryLetterAndIsNotPacked) {
    EXPECT_EQ(FormatDatePicture("DD nnnnnnnnn yyyy", std::nullopt, true), std::string(17, ' '));
    EXPECT_EQ(FormatDatePicture("yy/mm", std::nullopt, true), "  /  ");
}

// "hh", "mm" and "ss" are zero-padded, while packed "HH" and "MM" lose the leading zero: 07:03
// becomes "7:3".
TEST_F(DatePictureTest, FormatsTimes) {
    EXPECT_EQ(FormatTimePicture("hhmm", {9, 5, 59}, false), "0905");
    EXPECT_EQ(FormatTimePicture("hhmm", {23, 59, 0}, false), "2359");
    EXPECT_EQ(FormatTimePicture("hh:mm:ss", {0, 0, 7}, false), "00:00:07");
    EXPECT_EQ(FormatTimePicture("HH:MM", {7, 3, 0}, true), "7:3");
}

struct ParseCase {
    const char* Text;
    std::optional<TCalendarDate> Expected;
};

// With epoch 1950 a two-digit year maps into 1950..2049: 50 gives 1950 and 49 gives 2049. When the
// text length differs from the picture's, or every field is blank, the result is the default year
// and month with day 1, not the default's 15.
TEST_F(DatePictureTest, ParsesByPictureWithDefaultsAndEpoch) {
    const TCalendarDate defaults{2026, 12, 15};
    const ParseCase cases[] = {
        {"20070315", TCalendarDate{2007, 3, 15}},
        {"20070229", std::nullopt},                 // not a leap year
        {"20000229", TCalendarDate{2000, 2, 29}},   // divisible by 400
        {"21000229", std::nullopt},                 // divisible by 100 only
        {"20071315", std::nullopt},                 // month 13
        {"2007031x", std::nullopt},                 // not a number
        {"2007", TCalendarDate{2026, 12, 1}},       // length differs: all defaults
        {"", TCalendarDate{2026, 12, 1}},
        {"  070315", TCalendarDate{2007, 3, 15}},   // blanks left out: year 07 -> 2007
        {"  500315", TCalendarDate{1950, 3, 15}},
        {"  490315", TCalendarDate{2049, 3, 15}},
        {"        ", TCalendarDate{2026, 12, 1}},   // every field empty: defaults
        {"15990101", std::nullopt},                 // before 1600
        {"2007-3-5", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const auto got = ParseDatePicture("yyyymmdd", c.Text, 1950, defaults);
        ASSERT_EQ(got.has_value(), c.Expected.has_value()) << c.Text;
        if (got) {
            EXPECT_EQ(got->Year, c.Expected->Year) << c.Text;
            EXPECT_EQ(got->Month, c.Expected->Month) << c.Text;
            EXPECT_EQ(got->Day, c.Expected->Day) << c.Text;
        }
    }
}

// As expected here, 4000 is not a leap year even though it divides by 400, and 3999-12-31 is still
// a valid date.
TEST_F(DatePictureTest, LeapYearRules) {
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(4000));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_FALSE(IsValidDate(4000, 2, 29));
    EXPECT_TRUE(IsValidDate(3999, 12, 31));
}

// Month 0 gives an empty name.
TEST_F(DatePictureTest, MonthNamesFollowTheLocale) {
    EXPECT_EQ(LocaleMonthName(12), "December");
    EXPECT_EQ(LocaleMonthName(0), "");
}

// Formats each case in a child process that loads `locale` (see
// test_locale.h for why not in this one); the month name of October first.
std::vector<std::string> FormattedInLocale(const std::string& locale, const std::vector<FormatCase>& cases) {
    // The pipe carries the child's texts back to the test process.
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    // The child sets LOCPATH and LC_ALL and then sends the October name followed by each formatted
    // case. Every text ends with a NUL.
    if (child == 0) {
        close(fds[0]);
        setenv("LOCPATH", testing::LocaleFolder().c_str(), 1);
        setenv("LC_ALL", locale.c_str(), 1);
        std::string texts = LocaleMonthName(10) + '\0';
        for (const FormatCase& c : cases) texts += FormatDatePicture(c.Picture, c.Date, c.Pack) + '\0';
        (void)!write(fds[1], texts.data(), texts.size());
        // _exit leaves the child without running exit handlers or flushing stdio buffers copied
        // from the parent.
        _exit(0);
    }
    // The parent closes its write end first; otherwise the read loop would never see end of file
    // after the child exits.
    close(fds[1]);
    std::string all;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    std::vector<std::string> texts;
    // Splits at each NUL. Because every text ends with a NUL, no empty piece is left at the end.
    for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        texts.push_back(all.substr(start, end - start));
    return texts;
}

// Month names outside ASCII are filled and cut by characters, not bytes:
// Polish "października" (12 characters, 14 bytes) becomes "październ".
TEST_F(DatePictureTest, MonthNamesAreFilledAndCutByCharacters) {
    // An empty answer from ProvideLocale means the locale is ready to load.
    ASSERT_EQ(testing::ProvideLocale("pl_PL.UTF-8"), "");
    // Nine 'n' letters cut the 12-character "października" to "październ", while fourteen letters
    // pad it with two blanks. The widths count characters, not bytes.
    const std::vector<FormatCase> cases = {
        {"DD nnnnnnnnn yyyy", {2026, 10, 15}, true, "15 październ 2026"},
        {"DD nnnnnnnnn yyyy", {2026, 10, 5}, false, " 5 październ 2026"},
        {"DD nnnnnnnnn yyyy", {2026, 9, 1}, true, "1 września 2026"},
        {"nnnnnnnnn|", {2026, 9, 1}, false, "września |"},
        {"nnnnnnnnnnnnnn|", {2026, 10, 1}, false, "października  |"},
        {"NNN", {2026, 9, 1}, false, "WRZ"},
    };
    const std::vector<std::string> texts = FormattedInLocale("pl_PL.UTF-8", cases);
    // One more text than cases, because the October name comes first.
    ASSERT_EQ(texts.size(), cases.size() + 1);
    ASSERT_EQ(texts[0], "października");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(texts[i + 1], cases[i].Expected) << cases[i].Picture << " " << cases[i].Date.Month;
}

}  // namespace
}  // namespace tavzip
