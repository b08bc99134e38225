// Package-merge (Larmore and Hirschberg) for deflate's code lengths.
//
// Leaves (one per used symbol, count 1) are sorted by weight. The working
// list starts as the sorted leaves; maxCodeLength - 1 times, adjacent pairs
// of the list are packaged (an odd last item dropped) and the packages are
// merged with the sorted leaves, a leaf winning ties. The first 2m - 2 items
// of the final list are then walked: every leaf reached inside a package
// gains 1 on its count, and a leaf's count is its code length (a leaf
// standing in the list itself is the initial 1). Nodes come from a page
// store and are all freed together when the call ends.
#include "deflate/package_merge.h"

#include <utility>
#include <vector>

#include "deflate/node_manager.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// One node of the package-merge forest: a leaf (left null) carries a symbol,
// a package carries its two children.
struct TAbPMNode {
    int32_t weight;
    int32_t count;      // leaves: the code length being accumulated
    TAbPMNode* left;    // null for a leaf
    TAbPMNode* right;   // packages: second child
    int32_t symbol;     // leaves: symbol number within the weight array
};

// The quicksort whose order of equal weights the output depends on
// (Hoare partition around the middle element, recursing on the left part
// and looping on the right).
void SortLeaves(std::vector<TAbPMNode*>& a, int l, int r) {
    while (l < r) {
        const int32_t pivot = a[static_cast<size_t>((l + r) / 2)]->weight;
        int i = l - 1;
        int j = r + 1;
        for (;;) {
            do --j; while (a[static_cast<size_t>(j)]->weight > pivot);
            do ++i; while (a[static_cast<size_t>(i)]->weight < pivot);
            if (j <= i) break;
            std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
        }
        if (l < j) SortLeaves(a, l, j);
        l = j + 1;
    }
}

// Adds 1 to the count of every leaf below node (depth at most 15).
void Visit(TAbPMNode* node) {
    while (node->left != nullptr) {
        Visit(node->left);
        node = node->right;
    }
    ++node->count;
}

}  // namespace

void GenerateCodeLengths(int32_t maxCodeLength, const int32_t* weights, int32_t count,
                         int32_t* codeLengths, int32_t startIndex) {
    Assert(maxCodeLength >= 1 && maxCodeLength <= 15,
           "GenerateCodeLengths: the maximum code length should be in the range 1..15");
    Assert(count >= 1 && count <= 286,
           "GenerateCodeLengths: the weight array must have 1..286 elements");
    Assert(count < (int32_t{1} << maxCodeLength),
           "GenerateCodeLengths: the package-merge algorithm should always be feasible");

    int32_t* lengths = codeLengths + startIndex;
    for (int32_t i = 0; i < count; ++i) lengths[i] = 0;

    // 16-byte nodes on a 32-bit layout; here the two links are host pointers.
    TAbNodeManager nodes(sizeof(TAbPMNode));
    auto alloc = [&nodes]() { return static_cast<TAbPMNode*>(nodes.AllocNode()); };

    std::vector<TAbPMNode*> leaves;
    leaves.reserve(static_cast<size_t>(count));
    for (int32_t s = 0; s < count; ++s) {
        if (weights[s] == 0) continue;
        TAbPMNode* leaf = alloc();
        *leaf = TAbPMNode{weights[s], 1, nullptr, nullptr, s};
        leaves.push_back(leaf);
    }
    const int m = static_cast<int>(leaves.size());
    if (m == 0) {
        lengths[0] = 1;
        return;
    }
    if (m == 1) {
        lengths[leaves[0]->symbol] = 1;
        return;
    }

    SortLeaves(leaves, 0, m - 1);

    std::vector<TAbPMNode*> list(leaves);
    std::vector<TAbPMNode*> packages;
    std::vector<TAbPMNode*> merged;
    packages.reserve(static_cast<size_t>(m));
    merged.reserve(static_cast<size_t>(2 * m));
    for (int32_t pass = 1; pass < maxCodeLength; ++pass) {
        packages.clear();
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            TAbPMNode* package = alloc();
            *package = TAbPMNode{list[i]->weight + list[i + 1]->weight, 0, list[i], list[i + 1], 0};
            packages.push_back(package);
        }
        merged.clear();
        size_t li = 0;
        size_t pi = 0;
        while (li < leaves.size() && pi < packages.size()) {
            if (leaves[li]->weight <= packages[pi]->weight) merged.push_back(leaves[li++]);
            else merged.push_back(packages[pi++]);
        }
        while (li < leaves.size()) merged.push_back(leaves[li++]);
        while (pi < packages.size()) merged.push_back(packages[pi++]);
        list.swap(merged);
    }

    for (size_t i = 0; i < static_cast<size_t>(2 * m - 2); ++i) {
        if (list[i]->left != nullptr) Visit(list[i]);
    }
    for (TAbPMNode* leaf : leaves) lengths[leaf->symbol] = leaf->count;
}

}  // namespace tavzip
