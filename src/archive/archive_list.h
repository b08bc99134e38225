// TAbArchiveList: the ordered items of an archive with a name index.
//
// The index is 1021 hash chains threaded through the items' NextInBucket
// links. The hash is the ELF hash of the upper-cased name, so names that
// differ only in ASCII letter case share a chain; a new item goes to the
// front of its chain, which makes a lookup find the most recently appended
// of several equal names first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_item.h"

namespace tavzip {

class TAbArchiveList {
public:
    static constexpr int kBucketCount = 1021;

    int Count() const { return static_cast<int>(entries_.size()); }
    // Raises EAssertionFailed for an index out of range.
    TAbArchiveItem* ItemAt(int index) const;

    // Takes ownership; links the item in front of its name's chain.
    TAbArchiveItem* Append(std::unique_ptr<TAbArchiveItem> item);
    // Position of the most recently appended item whose name equals name
    // (ASCII letters compared without case, other bytes exactly); -1 if none.
    int IndexOfName(const std::string& name) const;
    // Whether an item of that name is held that is not waiting to be deleted.
    bool HasLiveItemNamed(const std::string& name) const;
    // Unlinks, destroys and removes the item at index.
    void Delete(int index);
    // Destroys every item, last to first.
    void Clear();
    // Moves item to the chain of its current name after a rename from oldName.
    void Rehash(TAbArchiveItem* item, const std::string& oldName);

    static uint32_t BucketOf(const std::string& name);
    static bool NamesEqual(const std::string& a, const std::string& b);

private:
    void Unlink(TAbArchiveItem* item, uint32_t bucket);

    std::vector<std::unique_ptr<TAbArchiveItem>> entries_;
    std::array<TAbArchiveItem*, kBucketCount> buckets_{};
};

}  // namespace tavzip
