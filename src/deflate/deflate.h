// Deflate: compresses a stream into the RFC 1951 format.
//
// Deflate reads its source from the current position to the end and writes
// raw deflate data (no zlib or gzip wrapper) at the destination's current
// position. It returns the checksum of the bytes read: CRC-32 by default,
// Adler-32 when the settings ask for it. The settings record may be absent
// (defaults); when present it is only read, except for its two results.
//
// The compressor is a hash-chain LZ77 search with one-step lazy matching
// (input_window, lazy_step, match_loop), run on two cores where the machine
// has them with the same tokens (segment_parse), a token buffer per block
// (lz_stream), a choice of the cheapest block type (block_writer) and
// length-limited Huffman codes by package-merge (package_merge,
// huffman_tree).
//
// Errors: stream errors and exceptions from the progress handler pass
// unchanged; a destination that accepts fewer bytes than asked raises
// EAbDeflateError; misuse raises EAssertionFailed.
#pragma once

#include <cstdint>

#include "deflate/deflate_error.h"
#include "deflate/deflate_helper.h"
#include "platform/stream.h"

namespace tavzip {

// aSource and aDest must not be null. Returns the checksum of the bytes read.
uint32_t Deflate(TStream* aSource, TStream* aDest, TAbDeflateHelper* aHelper);

// Reference form of the same call.
inline uint32_t Deflate(TStream& source, TStream& dest, TAbDeflateHelper* helper) {
    return Deflate(&source, &dest, helper);
}

}  // namespace tavzip
