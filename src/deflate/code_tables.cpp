// The length and distance tables of RFC 1951 section 3.2.5, with the
// Deflate64 extensions at their ends.
#include "deflate/code_tables.h"

namespace tavzip {

// Indexed by symbol - 257 through the Huffman tree's extraOffset; the fixed literal tree builds
// all 288 symbols and so reads all 31 entries.
const uint8_t LengthExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                     3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};

// Symbol 284 has base 227 and 5 extra bits, covering lengths 227 to 258.
const uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};

const uint8_t DistanceExtraBits[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                       7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// Each base plus 2^extra - 1 ends just below the next base: symbol 29 reaches 24577 + 8191 =
// 32768, symbol 31 reaches 49153 + 16383 = 65536.
const uint32_t DistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,
                                   17,   25,   33,   49,   65,   97,    129,   193,
                                   257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                   4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};

}  // namespace tavzip
