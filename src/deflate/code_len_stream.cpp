// Run-length coding of code lengths with symbols 16, 17 and 18 (design
// notes in code_len_stream.h).
#include "deflate/code_len_stream.h"

#include "platform/platform_error.h"

namespace tavzip {

// Appends to the buffer and the symbol counts from where they stand; neither is reset here.
void TAbDfCodeLenStream::Build(const int32_t* lengths, int32_t count) {
    Assert(count >= 0 && count <= 318, "TAbDfCodeLenStream.Build: too many code lengths");
    int32_t i = 0;
    while (i < count) {
        const int32_t value = lengths[i];
        // run counts the lengths equal to lengths[i] from i on, so i += run moves to the next
        // different length.
        int32_t run = 1;
        while (i + run < count && lengths[i + run] == value) ++run;
        i += run;
        if (run < 3) {
            for (int32_t k = 0; k < run; ++k) Emit(value);
        } else if (value == 0) {
            while (run > 0) {
                if (run <= 2) {
                    for (; run > 0; --run) Emit(0);
                } else if (run <= 10) {
                    EmitRepeat(17, run - 3);
                    run = 0;
                } else {
                    // A zero run of 150 gives 18 with extra 127 (138 zeros), then 18 with extra 1
                    // for the last 12; a run of 139 leaves one plain 0.
                    const int32_t n = run < 138 ? run : 138;
                    EmitRepeat(18, n - 11);
                    run -= n;
                }
            }
        } else {
            Emit(value);
            // A run of nine 5s gives 5, then 16 with extra 3 for six repeats, then two plain 5s.
            int32_t rest = run - 1;
            while (rest > 0) {
                if (rest <= 2) {
                    for (; rest > 0; --rest) Emit(value);
                } else {
                    const int32_t n = rest < 6 ? rest : 6;
                    EmitRepeat(16, n - 3);
                    rest -= n;
                }
            }
        }
    }
}

void TAbDfCodeLenStream::Encode(TAbDfOutBitStream& bitStream,
                                const TAbDfDecodeHuffmanTree& tree) const {
    int32_t i = 0;
    while (i < end_) {
        const int32_t symbol = buffer_[i++];
        const uint32_t e = tree.Encode(symbol);
        // The entry's low 16 bits are the reversed code and bits 16-23 its length; the extra value
        // is the byte stored after the repeat symbol.
        bitStream.WriteBits(e & 0xFFFF, static_cast<int>((e >> 16) & 0xFF));
        if (symbol >= 16) {
            const int extraBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
            bitStream.WriteBits(buffer_[i++], extraBits);
        }
    }
}

}  // namespace tavzip
