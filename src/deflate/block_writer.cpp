// Block writers and the cheapest-of-three choice (design notes in
// block_writer.h).
#include "deflate/block_writer.h"

#include <vector>

#include "deflate/code_tables.h"
#include "deflate/package_merge.h"
#include "platform/platform_error.h"

namespace tavzip {

// The trailing symbols of this order are the ones trimmed when their lengths are zero.
const uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

namespace {

constexpr int32_t kNoExtraBits = 65535;

}  // namespace

int64_t CalcDynamicBitCount(bool deflate64, const TAbDfLZStream& lzStream,
                            const TAbDfCodeLenStream& codeLenStream, const int32_t* codeLengths,
                            int32_t litLenCodeCount, int32_t distCodeCount,
                            const int32_t* codeLengthLengths, int32_t clCodeCount) {
    const int32_t* clCounts = codeLenStream.Counts();
    // 14 bits for HLIT, HDIST and HCLEN (5+5+4), then 3 bits for each code-length length sent.
    int64_t bits = 14 + 3 * int64_t{clCodeCount};
    // Run codes 16, 17 and 18 carry 2, 3 and 7 extra bits.
    bits += int64_t{clCounts[16]} * (codeLengthLengths[16] + 2);
    bits += int64_t{clCounts[17]} * (codeLengthLengths[17] + 3);
    bits += int64_t{clCounts[18]} * (codeLengthLengths[18] + 7);
    // Starts at 3 because the first three entries of the order are 16, 17 and 18, already counted
    // above.
    for (int32_t i = 3; i < clCodeCount; ++i) {
        const int symbol = CodeLengthOrder[i];
        Assert(symbol <= 15, "CalcDynamicBitCount: the index array of codelengths is corrupted");
        bits += int64_t{clCounts[symbol]} * codeLengthLengths[symbol];
    }
    const int32_t* litCounts = lzStream.LitLenCounts();
    // Length symbols 257 to 284 add their extra bits; 285 is handled on its own below.
    for (int32_t s = 0; s < litLenCodeCount && s < 285; ++s) {
        const int extra = s >= 257 ? LengthExtraBits[s - 257] : 0;
        bits += int64_t{litCounts[s]} * (codeLengths[s] + extra);
    }
    // Symbol 285 has no extra bits in deflate but 16 in deflate64.
    if (litLenCodeCount == 286) bits += int64_t{litCounts[285]} * (codeLengths[285] + (deflate64 ? 16 : 0));
    const int32_t* distCounts = lzStream.DistanceCounts();
    const int32_t* distLengths = codeLengths + litLenCodeCount;
    for (int32_t d = 0; d < distCodeCount; ++d)
        bits += int64_t{distCounts[d]} * (distLengths[d] + DistanceExtraBits[d]);
    return bits;
}

void WriteEndOfBlock(TAbDfOutBitStream& bitStream, const TAbDfDecodeHuffmanTree& literalTree) {
    const uint32_t e = literalTree.Encode(256);
    // Encode packs the code in the low 16 bits and its bit length in bits 16 to 23.
    bitStream.WriteBits(e & 0xFFFF, static_cast<int>((e >> 16) & 0xFF));
}

void WriteStaticBlock(bool final, bool deflate64, TAbDfLZStream& lzStream,
                      TAbDfOutBitStream& bitStream) {
    // BFINAL followed by BTYPE 01: 3 for a final block, 2 otherwise.
    bitStream.WriteBits(final ? 3 : 2, 3);
    lzStream.Encode(bitStream, FixedLiteralTree(), FixedDistanceTree(), deflate64);
    WriteEndOfBlock(bitStream, FixedLiteralTree());
}

void WriteStoredBlock(bool final, TAbDfLZStream& lzStream, TAbDfOutBitStream& bitStream,
                      int32_t byteCount) {
    // A count of zero or less writes no header at all.
    if (byteCount <= 0) return;
    std::vector<uint8_t> work(65536);
    int32_t left = byteCount;
    while (left > 0) {
        // For example, 70000 bytes become pieces of 65535 and 4465, and only the second carries
        // BFINAL.
        const int32_t piece = left < 65535 ? left : 65535;
        left -= piece;
        bitStream.WriteBits(final && left == 0 ? 1 : 0, 3);
        bitStream.AlignToByte();
        // LEN and then NLEN, its one's complement, both little-endian.
        const uint8_t header[4] = {static_cast<uint8_t>(piece), static_cast<uint8_t>(piece >> 8),
                                   static_cast<uint8_t>(~piece), static_cast<uint8_t>(~piece >> 8)};
        bitStream.WriteBuffer(header, 4);
        lzStream.FetchStoredBytes(work.data(), piece);
        bitStream.WriteBuffer(work.data(), piece);
    }
}

void EncodeBlock(bool final, bool deflate64, bool chooseCheapest, TAbDfLZStream& lzStream,
                 TAbDfOutBitStream& bitStream) {
    // Literal/length lengths, then the distance lengths right after the used ones.
    int32_t codeLengths[286 + 32];
    GenerateCodeLengths(15, lzStream.LitLenCounts(), 286, codeLengths, 0);
    int32_t litLenCodeCount = 286;
    while (codeLengths[litLenCodeCount - 1] == 0) --litLenCodeCount;  // 256 is always used
    // Writing from offset litLenCodeCount keeps the two sets of lengths adjacent, in the order the
    // header sends them.
    GenerateCodeLengths(15, lzStream.DistanceCounts(), 32, codeLengths, litLenCodeCount);
    int32_t distCodeCount = 32;
    while (distCodeCount > 1 && codeLengths[litLenCodeCount + distCodeCount - 1] == 0) --distCodeCount;

    TAbDfCodeLenStream codeLenStream;
    // The run-length coding covers both sets as one sequence, so a run may cross from literal to
    // distance lengths.
    codeLenStream.Build(codeLengths, litLenCodeCount + distCodeCount);
    int32_t codeLengthLengths[19];
    // A limit of 7 bits makes each length fit the 3-bit header field.
    GenerateCodeLengths(7, codeLenStream.Counts(), 19, codeLengthLengths, 0);
    int32_t clCodeCount = 19;
    while (clCodeCount > 4 && codeLengthLengths[CodeLengthOrder[clCodeCount - 1]] == 0) --clCodeCount;

    if (chooseCheapest) {
        const int64_t dynamicBits =
            CalcDynamicBitCount(deflate64, lzStream, codeLenStream, codeLengths, litLenCodeCount,
                                distCodeCount, codeLengthLengths, clCodeCount);
        const int64_t fixedBits = lzStream.CalcStaticBitCount();
        // Counts the data plus one 4-byte LEN/NLEN field; the 3-bit header is left out as in the
        // other two costs.
        const int64_t storedBits = (int64_t{lzStream.StoredByteCount()} + 4) * 8;
        // On equal costs dynamic is kept: with fixed 1000 and dynamic 1000 bits, a dynamic block
        // is written unless stored is cheaper.
        if (fixedBits < dynamicBits) {
            if (storedBits < fixedBits) WriteStoredBlock(final, lzStream, bitStream, lzStream.StoredByteCount());
            else WriteStaticBlock(final, deflate64, lzStream, bitStream);
            return;
        }
        if (storedBits < dynamicBits) {
            WriteStoredBlock(final, lzStream, bitStream, lzStream.StoredByteCount());
            return;
        }
    }

    // The trees are built only on the dynamic path. kNoExtraBits gives the code-length symbols no
    // extra bits, and the literal tree attaches the length extra bits from symbol 257 on.
    TAbDfDecodeHuffmanTree codeLengthTree(19, tuEncode, 7);
    codeLengthTree.Build(codeLengthLengths, 0, 19, nullptr, kNoExtraBits);
    TAbDfDecodeHuffmanTree literalTree(286, tuEncode, 15);
    literalTree.Build(codeLengths, 0, litLenCodeCount, LengthExtraBits, 257);
    TAbDfDecodeHuffmanTree distanceTree(deflate64 ? 32 : 30, tuEncode, 15);
    distanceTree.Build(codeLengths, litLenCodeCount, distCodeCount, DistanceExtraBits, 0);

    bitStream.WriteBits(final ? 5 : 4, 3);
    // For example, 286 literal, 30 distance and 19 code-length codes pack as 29 + 29·32 + 15·1024
    // = 16317.
    bitStream.WriteBits(static_cast<uint32_t>((litLenCodeCount - 257) + (distCodeCount - 1) * 32 +
                                              (clCodeCount - 4) * 1024),
                        14);
    for (int32_t i = 0; i < clCodeCount; ++i)
        bitStream.WriteBits(static_cast<uint32_t>(codeLengthLengths[CodeLengthOrder[i]]), 3);
    // The header's run-length coded lengths come before the block's data and its end-of-block
    // code.
    codeLenStream.Encode(bitStream, codeLengthTree);
    lzStream.Encode(bitStream, literalTree, distanceTree, deflate64);
    WriteEndOfBlock(bitStream, literalTree);
}

}  // namespace tavzip
