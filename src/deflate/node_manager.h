// A page-based store of fixed-size nodes for one code-length construction.
//
// Nodes come from 8192-byte pages (nodes per page = 8188 div node size; a
// node too big for two a page gets a page of its own) through a free list;
// none is freed alone, and destroying the store frees every page at once.
// Package-merge makes a few thousand small nodes per call, so this keeps
// the heap out of its inner loop.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tavzip {

class TAbNodeManager {
public:
    // nodeSize is rounded up to a multiple of 4, at least 4.
    explicit TAbNodeManager(size_t nodeSize);
    TAbNodeManager(const TAbNodeManager&) = delete;
    TAbNodeManager& operator=(const TAbNodeManager&) = delete;

    // Returns uninitialised storage of NodeSize() bytes; nodes whose size is
    // a multiple of 8 are 8-byte aligned.
    void* AllocNode();

    size_t NodeSize() const { return nodeSize_; }
    size_t NodesPerPage() const { return nodesPerPage_; }
    size_t PageCount() const { return pages_.size(); }

private:
    static constexpr size_t kPageSize = 8192;
    static constexpr size_t kLinkSize = 4;

    void AddPage();

    size_t nodeSize_;
    size_t nodesPerPage_;
    std::vector<std::unique_ptr<std::max_align_t[]>> pages_;
    void* freeList_ = nullptr;  // each free node holds the next one's address
};

}  // namespace tavzip
