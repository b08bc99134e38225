// Base values and extra-bit counts of the deflate length and distance symbols.
//
// Shared read-only by the cost functions, the token encoder and the Huffman
// trees (which carry the extra-bit count in each symbol's encode entry).
// Symbol 285 is listed with the Deflate64 meaning (16 extra bits from base
// 3); plain deflate's 285 stands for length 258 with no extra bits, which
// the token encoder handles itself. Distance symbols 30 and 31 exist only in
// Deflate64.
#pragma once

#include <cstdint>

namespace tavzip {

// Per literal/length symbol from 257: 257-284, 285 (16), 286-287 (99, unused).
extern const uint8_t LengthExtraBits[31];
// Base length per literal/length symbol from 257: 257-284, then 3 for 285.
extern const uint16_t LengthBase[29];
// Per distance symbol 0-31.
extern const uint8_t DistanceExtraBits[32];
// Base distance per distance symbol 0-31.
extern const uint32_t DistanceBase[32];

}  // namespace tavzip
