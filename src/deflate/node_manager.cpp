// Page store of package-merge nodes: a free list threaded through whole
// pages, freed all at once (design notes in node_manager.h).
#include "deflate/node_manager.h"

#include <cstring>

namespace tavzip {

TAbNodeManager::TAbNodeManager(size_t nodeSize) {
    nodeSize_ = nodeSize < 4 ? 4 : (nodeSize + 3) & ~size_t{3};
    // A free node keeps a pointer, so make room for one on 64-bit hosts.
    if (nodeSize_ < sizeof(void*)) nodeSize_ = sizeof(void*);
    nodesPerPage_ = (kPageSize - kLinkSize) / nodeSize_;
    if (nodesPerPage_ < 2) nodesPerPage_ = 1;
}

void TAbNodeManager::AddPage() {
    // Each page is one vector entry; the vector, not a link inside the page,
    // keeps the pages for release.
    const size_t bytes = nodesPerPage_ * nodeSize_;
    const size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    pages_.push_back(std::make_unique<std::max_align_t[]>(units));
    auto* base = reinterpret_cast<unsigned char*>(pages_.back().get());
    // Thread the page's nodes onto the free list, first node at the head.
    for (size_t i = nodesPerPage_; i-- > 0;) {
        unsigned char* node = base + i * nodeSize_;
        std::memcpy(node, &freeList_, sizeof freeList_);
        freeList_ = node;
    }
}

void* TAbNodeManager::AllocNode() {
    if (freeList_ == nullptr) AddPage();
    void* node = freeList_;
    std::memcpy(&freeList_, node, sizeof freeList_);
    return node;
}

}  // namespace tavzip
