// The two compression modes behind Deflate.
//
// DeflateStaticDynamic is the LZ77 match loop with one-step lazy matching:
// a match found at one position is held back (pending) for one step; if
// the next position has a longer match, the pending one shrinks to a
// literal of its first byte, otherwise it is taken. A match of at least
// LazyMatchLimit bytes is taken at once, and a 3-byte match more than 4096
// bytes back is not worth its distance code. Tokens gather in the token
// stream until it reports full; the block is then written before the next
// token is added. A one-time text check at 1024 represented bytes doubles
// the search effort of option 'n' when no zero byte has been seen. Once
// that check can change nothing more, the loop hands the rest of the
// source to the segment parse (segment_parse.h), which makes the same
// tokens on two cores, when the machine has them.
//
// StoreOnlyDeflate copies the source into stored blocks of at most 65535
// bytes, five header bytes each.
#pragma once

#include <cstdint>

#include "deflate/deflate_helper.h"
#include "platform/stream.h"

namespace tavzip {

enum class TAbDfBlockMode { FixedOnly, DynamicOnly, Cheapest };

// helper is the working copy: the text check may change its settings.
uint32_t DeflateStaticDynamic(TStream& source, TStream& dest, TAbDeflateHelper& helper,
                              TAbDfBlockMode mode);
uint32_t StoreOnlyDeflate(TStream& source, TStream& dest, const TAbDeflateHelper& helper);

}  // namespace tavzip
