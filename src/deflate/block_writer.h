// Writing one deflate block: stored, fixed codes or dynamic codes.
//
// EncodeBlock builds the block's codes first: package-merge code lengths
// for the literal/length and the distance alphabets into one array (the
// distance lengths directly after the used literal/length lengths), the
// run-length coding of that array, and the code-length code. When asked to
// choose, it then compares the exact bit costs of the three forms (headers
// of three bits left out of all of them): fixed wins only when strictly
// cheaper than dynamic, and stored only when strictly cheaper than the
// winner, so on a tie the compressed form is written. Stored data is read
// again from the source, 65535 bytes a piece, rather than kept in memory.
#pragma once

#include <cstdint>

#include "deflate/code_len_stream.h"
#include "deflate/huffman_tree.h"
#include "deflate/lz_stream.h"
#include "deflate/out_bit_stream.h"

namespace tavzip {

// The order in which a dynamic header sends the code-length code lengths.
extern const uint8_t CodeLengthOrder[19];

// Writes the block as a dynamic block, or as the cheapest of the three
// forms when chooseCheapest is set. final is the BFINAL flag.
void EncodeBlock(bool final, bool deflate64, bool chooseCheapest, TAbDfLZStream& lzStream,
                 TAbDfOutBitStream& bitStream);
void WriteStaticBlock(bool final, bool deflate64, TAbDfLZStream& lzStream,
                      TAbDfOutBitStream& bitStream);
// byteCount bytes from the block's start offset, in pieces of at most 65535;
// only the last piece of a final block has BFINAL set. 0 writes nothing.
void WriteStoredBlock(bool final, TAbDfLZStream& lzStream, TAbDfOutBitStream& bitStream,
                      int32_t byteCount);
void WriteEndOfBlock(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& literalTree);

// Bits of a dynamic block without its 3-bit header. codeLengths holds the
// litLenCodeCount literal/length lengths followed by the distCodeCount
// distance lengths; codeLengthLengths the 19 code-length code lengths by
// symbol, of which clCodeCount are sent.
int64_t CalcDynamicBitCount(bool deflate64, const TAbDfLZStream& lzStream,
                            const TAbDfCodeLenStream& codeLenStream, const int32_t* codeLengths,
                            int32_t litLenCodeCount, int32_t distCodeCount,
                            const int32_t* codeLengthLengths, int32_t clCodeCount);

}  // namespace tavzip
