// The sorted list of the archive paths found next to the program.

#include "app/archive_paths.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tavzip {
namespace {

TEST(ArchiveListTest, SortedCaseBlindWithoutDuplicates) {
    TArchiveList list;
    EXPECT_TRUE(list.Add("C:\\p\\TAVB-2612151030.ZIP"));
    EXPECT_TRUE(list.Add("C:\\p\\TAVA-2612151031.ZIP"));
    EXPECT_TRUE(list.Add("C:\\p\\tavb-2612151029.zip"));
    EXPECT_TRUE(list.Add("C:\\p\\TAVB-2701010000.ZIP"));
    EXPECT_FALSE(list.Add("C:\\P\\TAVB-2612151030.zip"));
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list[0], "C:\\p\\TAVA-2612151031.ZIP");  // the SCIS ID sorts first
    EXPECT_EQ(list[1], "C:\\p\\tavb-2612151029.zip");
    EXPECT_EQ(list.Last(), "C:\\p\\TAVB-2701010000.ZIP");
}

// The newest archive is the one whose name carries the latest date and
// time, whatever its SCIS ID; among equal stamps the last in list order.
TEST(ArchiveListTest, NewestIsTheLatestDateAndTimeInTheName) {
    const struct {
        std::vector<std::string> Names;
        std::string Newest;
    } cases[] = {
        {{"TAV1-2601100905.ZIP", "TAV9-2601100900.ZIP"}, "TAV1-2601100905.ZIP"},
        {{"TAV1-2612151030.ZIP", "TAV9-2512311200.ZIP"}, "TAV1-2612151030.ZIP"},
        {{"TAV1-2612151030.ZIP", "tav1-2612151031.zip"}, "tav1-2612151031.zip"},
        {{"TAVA-2612151030.ZIP", "TAVB-2612151030.ZIP"}, "TAVB-2612151030.ZIP"},  // a tie: the last by name
        {{"TAV5-2601010000.ZIP"}, "TAV5-2601010000.ZIP"},
    };
    for (const auto& c : cases) {
        TArchiveList list;
        for (const std::string& name : c.Names) list.Add("C:\\p\\" + name);
        EXPECT_EQ(list.Newest(), "C:\\p\\" + c.Newest);
    }
    EXPECT_THROW(TArchiveList().Newest(), std::out_of_range);
}

// A stamp is an archive's only when its date and time exist.
TEST(ArchiveStampTest, OnlyDatesAndTimesThatExist) {
    const struct {
        const char* Name;
        bool Exists;
    } cases[] = {
        {"TAV6-2612152359.ZIP", true},   {"TAV6-2801010000.ZIP", true},  {"TAV6-2702290000.ZIP", false},
        {"TAV6-2802290000.ZIP", true},   {"TAV6-2402291200.ZIP", true},  {"TAV6-0002291200.ZIP", true},
        {"TAV6-2613999999.ZIP", false},  {"TAV6-2600151030.ZIP", false}, {"TAV6-2612001030.ZIP", false},
        {"TAV6-2604311030.ZIP", false},  {"TAV6-2612152400.ZIP", false}, {"TAV6-2612152360.ZIP", false},
        {"TAV6-26121510.ZIP", false},    {"TAV6-26121510x0.ZIP", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ArchiveStampExists(c.Name), c.Exists) << c.Name;
}

}  // namespace
}  // namespace tavzip
