// Length-limited Huffman code lengths by package-merge.
//
// From the symbol counts of one block, GenerateCodeLengths gives every used
// symbol a code length of at most maxCodeLength bits, optimal under that
// limit. Equal counts are ordered by a particular quicksort and a leaf-first
// merge, which decides which of several equal-count symbols gets the longer
// code; the compressed bytes depend on that order.
#pragma once

#include <cstdint>

namespace tavzip {

// maxCodeLength 1..15; weights[0..count-1] with count 1..286 (0 = unused
// symbol); writes exactly codeLengths[startIndex .. startIndex+count-1].
// No used symbol: symbol 0 gets length 1. One used symbol: it gets length 1.
void GenerateCodeLengths(int32_t maxCodeLength, const int32_t* weights, int32_t count,
                         int32_t* codeLengths, int32_t startIndex);

}  // namespace tavzip
