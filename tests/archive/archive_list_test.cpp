/*
 * Tests the name index of TAbArchiveList. IndexOfName matches whole names, folding case for ASCII
 * letters only, and answers with the most recently appended match. HasLiveItemNamed passes over
 * items waiting for deletion, which IndexOfName still finds. Delete, and Rehash after a rename,
 * keep the index in step with the list's order, and ItemAt out of range throws EAssertionFailed.
 */
#include "archive/archive_list.h"

#include <gtest/gtest.h>

#include "platform/platform_error.h"
#include "platform/text.h"

namespace tavzip {
namespace {

// The list takes ownership of the item and hands back a raw pointer for later changes.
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
    // Positions are 0 CAT.DBF, 1 COAUTH.DBF and 2 cat.dbf; both case forms find 2, the later
    // append, and once 2 is deleted the search falls back to 0.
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
    // Bytes outside the ASCII range are compared as they are; only ASCII letters are folded.
    EXPECT_EQ(list.IndexOfName("\xE9T\xE9.TXT"), 0);
    EXPECT_EQ(list.IndexOfName("\xC9T\xC9.TXT"), -1);
}

TEST(ArchiveList, ItemsWaitingForDeletionAreNotLive) {
    TAbArchiveList list;
    TAbArchiveItem* item = AppendNamed(list, "a/b.txt");
    EXPECT_TRUE(list.HasLiveItemNamed("A/B.TXT"));
    item->PendingAction = iaDelete;
    EXPECT_FALSE(list.HasLiveItemNamed("a/b.txt"));
    // An item marked iaDelete stays in the index; only HasLiveItemNamed passes over it.
    EXPECT_EQ(list.IndexOfName("a/b.txt"), 0);
}

TEST(ArchiveList, RenamedItemMovesToItsNewChain) {
    TAbArchiveList list;
    TAbArchiveItem* item = AppendNamed(list, "old.txt");
    item->SetName("new.txt");
    // Rehash is given the name the item was indexed under before SetName changed it.
    list.Rehash(item, "old.txt");
    EXPECT_EQ(list.IndexOfName("old.txt"), -1);
    EXPECT_EQ(list.IndexOfName("NEW.TXT"), 0);
}

// name with the case of every ASCII letter turned over.
std::string SwappedCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// More names than the index has chains, so many share one: each is found
// by its position whatever the case it is asked in, and deleting from the
// front and the middle keeps the order of the rest.
TEST(ArchiveList, ManyNamesSharingChainsAreFoundInAnyCaseAndKeepTheirOrder) {
    TAbArchiveList list;
    std::vector<std::string> names;
    // This makes three names per chain on average; the folder part repeats every seven names, and
    // every fifth name is made long.
    for (int i = 0; i < 3 * TAbArchiveList::kBucketCount; ++i) {
        std::string name = "Folder" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".Dbf";
        if (i % 5 == 0) name += std::string(40, 'x');  // long names fold the hash
        names.push_back(name);
        AppendNamed(list, name);
    }
    const auto expectOrder = [&](const char* when) {
        ASSERT_EQ(list.Count(), static_cast<int>(names.size())) << when;
        for (int i = 0; i < list.Count(); ++i) {
            const std::string& name = names[static_cast<size_t>(i)];
            ASSERT_EQ(list.ItemAt(i)->Name(), name) << when;
            ASSERT_EQ(list.IndexOfName(UpperCase(name)), i) << when << ": " << name;
            ASSERT_EQ(list.IndexOfName(SwappedCase(name)), i) << when << ": " << name;
        }
    };
    expectOrder("appended");
    // Position 1500 is deleted twice, so the second delete removes the name that moved into that
    // slot; -1 stands for the last position, worked out from the current count.
    for (int at : {0, 1500, 1500, -1}) {
        if (at < 0) at = list.Count() - 1;  // the last
        list.Delete(at);
        EXPECT_EQ(list.IndexOfName(names[static_cast<size_t>(at)]), -1);
        names.erase(names.begin() + at);
    }
    expectOrder("after deleting at the front, in the middle and at the end");
    // Name 0 was deleted first and also carried forty x's, so neither a deleted name nor a mere
    // prefix of one is found.
    EXPECT_EQ(list.IndexOfName("folder0/file0.dbf"), -1);
}

TEST(ArchiveList, ItemAtOutOfRangeIsAProgrammingError) {
    TAbArchiveList list;
    EXPECT_THROW(list.ItemAt(0), EAssertionFailed);
}

}  // namespace
}  // namespace tavzip
