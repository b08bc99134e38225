// The item list and its name index of hash chains (design notes in
// archive_list.h).
#include "archive/archive_list.h"

#include "platform/platform_error.h"
#include "platform/text.h"

namespace tavzip {

// ELF hash of the upper-cased name; h stays below 2^28.
uint32_t TAbArchiveList::BucketOf(const std::string& name) {
    // Each character shifts the hash left by 4 bits before being added.
    uint32_t h = 0;
    for (char c : name) {
        // Upper-casing puts case variants in the same chain. The unsigned char cast keeps bytes
        // above 127 from sign-extending.
        h = (h << 4) + static_cast<unsigned char>(AsciiUpper(c));
        // The top nibble is folded back into bits 4 to 7 and then cleared.
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    // Reduces the hash to a bucket from 0 to 1020. For "A", h is 65 and the bucket is 65.
    return h % kBucketCount;
}

bool TAbArchiveList::NamesEqual(const std::string& a, const std::string& b) {
    return SameText(a, b);
}

TAbArchiveItem* TAbArchiveList::ItemAt(int index) const {
    Assert(index >= 0 && index < Count(), "TAbArchiveList.ItemAt: index out of range");
    return entries_[static_cast<size_t>(index)].get();
}

// The name is hashed when the item is appended, so a later rename must go through Rehash or
// lookups will search the wrong chain.
TAbArchiveItem* TAbArchiveList::Append(std::unique_ptr<TAbArchiveItem> item) {
    TAbArchiveItem* raw = item.get();
    const uint32_t bucket = BucketOf(raw->Name());
    raw->NextInBucket = buckets_[bucket];
    buckets_[bucket] = raw;
    entries_.push_back(std::move(item));
    return raw;
}

int TAbArchiveList::IndexOfName(const std::string& name) const {
    // The chain finds a matching item, but its position comes from a linear scan of entries_.
    for (TAbArchiveItem* p = buckets_[BucketOf(name)]; p; p = p->NextInBucket) {
        if (!NamesEqual(p->Name(), name)) continue;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].get() == p) return static_cast<int>(i);
    }
    return -1;
}

// Items waiting for iaDelete are skipped, so their names count as free.
bool TAbArchiveList::HasLiveItemNamed(const std::string& name) const {
    for (TAbArchiveItem* p = buckets_[BucketOf(name)]; p; p = p->NextInBucket)
        if (p->PendingAction != iaDelete && NamesEqual(p->Name(), name)) return true;
    return false;
}

// Walking pointer-to-pointer removes a chain head and a middle link alike. If the item is not in
// this chain, the chain is left unchanged.
void TAbArchiveList::Unlink(TAbArchiveItem* item, uint32_t bucket) {
    TAbArchiveItem** link = &buckets_[bucket];
    while (*link && *link != item) link = &(*link)->NextInBucket;
    if (*link) *link = item->NextInBucket;
    item->NextInBucket = nullptr;
}

// The item is unlinked before erase, because erase destroys it through its unique_ptr; its name is
// needed to find the bucket.
void TAbArchiveList::Delete(int index) {
    TAbArchiveItem* item = ItemAt(index);
    Unlink(item, BucketOf(item->Name()));
    entries_.erase(entries_.begin() + index);
}

// Popping from the back destroys items last to first. The buckets are then cleared so no chain
// points at freed items.
void TAbArchiveList::Clear() {
    while (!entries_.empty()) entries_.pop_back();
    buckets_.fill(nullptr);
}

// Must be called after SetName: it unlinks from the old name's chain and pushes onto the front of
// the new one.
void TAbArchiveList::Rehash(TAbArchiveItem* item, const std::string& oldName) {
    Unlink(item, BucketOf(oldName));
    const uint32_t bucket = BucketOf(item->Name());
    item->NextInBucket = buckets_[bucket];
    buckets_[bucket] = item;
}

}  // namespace tavzip
