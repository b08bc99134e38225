#include "archive/archive_list.h"

#include <gtest/gtest.h>

#include "platform/platform_error.h"

namespace tavzip {
namespace {

TAbArchiveItem* AppendNamed(TAbArchiveList& list, const std::string& name) {
    auto item = std::make_unique<TAbArchiveItem>();
    item->SetName(name);
    return list.Append(std::move(item));
}

TEST(ArchiveList, IndexOfNameFindsTheMostRecentlyAppendedEqualName) {
    TAbArchiveList list;
    AppendNamed(list, "CAT.DBF");
    AppendNamed(list, "COAUTH.DBF");
    AppendNamed(list, "cat.dbf");
    EXPECT_EQ(list.IndexOfName("CAT.DBF"), 2);
    EXPECT_EQ(list.IndexOfName("Cat.Dbf"), 2);
    EXPECT_EQ(list.IndexOfName("COAUTH.DBF"), 1);
    EXPECT_EQ(list.IndexOfName("CAT.DB"), -1);
    list.Delete(2);
    EXPECT_EQ(list.IndexOfName("cat.dbf"), 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(ArchiveList, OnlyAsciiLettersCompareWithoutCase) {
    TAbArchiveList list;
    AppendNamed(list, "\xE9t\xE9.txt");
    EXPECT_EQ(list.IndexOfName("\xE9T\xE9.TXT"), 0);
    EXPECT_EQ(list.IndexOfName("\xC9T\xC9.TXT"), -1);
}

TEST(ArchiveList, ItemsWaitingForDeletionAreNotLive) {
    TAbArchiveList list;
    TAbArchiveItem* item = AppendNamed(list, "a/b.txt");
    EXPECT_TRUE(list.HasLiveItemNamed("A/B.TXT"));
    item->PendingAction = iaDelete;
    EXPECT_FALSE(list.HasLiveItemNamed("a/b.txt"));
    EXPECT_EQ(list.IndexOfName("a/b.txt"), 0);
}

TEST(ArchiveList, RenamedItemMovesToItsNewChain) {
    TAbArchiveList list;
    TAbArchiveItem* item = AppendNamed(list, "old.txt");
    item->SetName("new.txt");
    list.Rehash(item, "old.txt");
    EXPECT_EQ(list.IndexOfName("old.txt"), -1);
    EXPECT_EQ(list.IndexOfName("NEW.TXT"), 0);
}

TEST(ArchiveList, BucketIsTheElfHashOfTheUpperCasedName) {
    // h = ((('A'<<4)+'B')<<4)+'C' = 0x4563 = 17763; 17763 mod 1021 = 406.
    EXPECT_EQ(TAbArchiveList::BucketOf("abc"), 17763u % 1021u);
    EXPECT_EQ(TAbArchiveList::BucketOf("ABC"), TAbArchiveList::BucketOf("abc"));
    // Long names fold the top nibble back in and stay below 2^28.
    const std::string longName(300, 'z');
    EXPECT_LT(TAbArchiveList::BucketOf(longName), 1021u);
}

TEST(ArchiveList, ItemAtOutOfRangeIsAProgrammingError) {
    TAbArchiveList list;
    EXPECT_THROW(list.ItemAt(0), EAssertionFailed);
}

}  // namespace
}  // namespace tavzip
