// A small test-only inflater that records what a deflate stream is made of:
// its blocks (type, BFINAL, header counts, code lengths) and its tokens.
// It lets the tests check the compressor's choices (block types, literals
// against matches, lengths and distances), not only that zlib accepts the
// result. Decoding is the plain canonical-code walk, one bit at a time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tavzip::testing {

// One piece of a block's data: a literal when length is 0, else a copy of length bytes from
// distance bytes back; equality compares both fields, so tests can compare whole token vectors.
struct DfToken {
    int length;    // 0 for a literal
    int value;     // the literal byte, or the distance of a match
    bool operator==(const DfToken& o) const { return length == o.length && value == o.value; }
};
inline DfToken Lit(int byte) { return {0, byte}; }
inline DfToken Match(int length, int distance) { return {length, distance}; }

// Fields that apply to one block type only keep their defaults for the others: the three counts
// and distLengths for dynamic blocks, storedLength for stored ones, while tokens stay empty for
// stored blocks.
struct DfBlock {
    int type = 0;  // 0 stored, 1 fixed, 2 dynamic
    bool final = false;
    int litLenCodeCount = 0;  // HLIT + 257 (dynamic)
    int distCodeCount = 0;    // HDIST + 1
    int clCodeCount = 0;      // HCLEN + 4
    std::vector<int> distLengths;
    int storedLength = 0;
    std::vector<DfToken> tokens;
};

class DfBlockReader {
public:
    // deflate64: symbol 285 carries 16 extra bits (length 3 + value) and
    // distance symbols 30 and 31 exist.
    explicit DfBlockReader(const std::vector<uint8_t>& data, bool deflate64 = false)
        : data_(data), deflate64_(deflate64) {}

    // Reads every block up to the final one; throws std::runtime_error on
    // malformed data. Output() then holds the inflated bytes.
    std::vector<DfBlock> ReadAll() {
        // At least one block is always read; reading stops after the block whose BFINAL bit is
        // set, and out_ keeps growing across blocks.
        std::vector<DfBlock> blocks;
        do blocks.push_back(ReadBlock());
        while (!blocks.back().final);
        return blocks;
    }
    const std::vector<uint8_t>& Output() const { return out_; }
    // Rounds the bit position up, so a partly used last byte counts: 13 bits read gives 2.
    size_t BytesConsumed() const { return (bitPos_ + 7) / 8; }

private:
    // count[len] is how many symbols have a code of that length, with count[0] kept at 0; symbols
    // lists the used symbols in canonical order, which Decode walks.
    struct Code {
        int count[16] = {};
        std::vector<int> symbols;
    };

    // Deflate packs bits from the least significant bit of each byte; running past the end throws
    // instead of reading beyond the vector.
    int Bit() {
        if (bitPos_ / 8 >= data_.size()) throw std::runtime_error("out of data");
        const int b = (data_[bitPos_ / 8] >> (bitPos_ % 8)) & 1;
        ++bitPos_;
        return b;
    }
    int Bits(int n) {
        int v = 0;
        // The first bit read lands in bit 0, as deflate stores header fields and extra bits: bits
        // 1, 0, 1 give 5.
        for (int i = 0; i < n; ++i) v |= Bit() << i;
        return v;
    }
    static Code MakeCode(const int* lengths, int n) {
        Code c;
        for (int i = 0; i < n; ++i) c.count[lengths[i]]++;
        // Unused symbols have length 0 and must not take a place in the code.
        c.count[0] = 0;
        // Symbols sorted by length, then by value: the canonical order.
        int offs[16] = {};
        int start = 0;
        // offs[len] is where the first symbol of that length goes: lengths {2,1,3,3} give offs 0,
        // 1, 2 and symbols {1,0,2,3}.
        for (int len = 1; len < 16; ++len) {
            offs[len] = start;
            start += c.count[len];
        }
        c.symbols.assign(static_cast<size_t>(start), 0);
        for (int i = 0; i < n; ++i)
            if (lengths[i] != 0) c.symbols[static_cast<size_t>(offs[lengths[i]]++)] = i;
        return c;
    }
    // Huffman codes arrive most significant bit first; first is the smallest code of the current
    // length and index the place of its first symbol, so code < first + count selects this length.
    // With the code above, bits 1, 0 give code 2 at length 2, which is symbols[1], symbol 0.
    int Decode(const Code& c) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= Bit();
            const int count = c.count[len];
            if (code - count < first) return c.symbols[static_cast<size_t>(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // No code of up to 15 bits matched: the lengths did not form a complete code for these
        // bits.
        throw std::runtime_error("bad code");
    }

    DfBlock ReadBlock() {
        // Deflate's length and distance base and extra-bit tables; distance entries 30 and 31 are
        // reached only in deflate64 mode.
        static const int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                          49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                          2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
        static const int kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6, 6,
                                           7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
        // The order in which a dynamic header sends the code-length code's lengths; lengths not
        // sent stay 0.
        static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        DfBlock block;
        block.final = Bit() != 0;
        block.type = Bits(2);
        if (block.type == 0) {
            // A stored block's LEN and NLEN begin on a byte boundary, so the rest of the current
            // byte is skipped.
            bitPos_ = (bitPos_ + 7) & ~size_t{7};
            const int len = Bits(16);
            const int nlen = Bits(16);
            if ((len ^ 0xFFFF) != nlen) throw std::runtime_error("stored length check");
            for (int i = 0; i < len; ++i) out_.push_back(static_cast<uint8_t>(Bits(8)));
            block.storedLength = len;
            return block;
        }
        Code lit, dist;
        if (block.type == 1) {
            int lengths[288 + 30];
            // The fixed literal/length lengths; the 30 entries after 288 are filled but never
            // passed to MakeCode.
            for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            for (int i = 0; i < 30; ++i) lengths[288 + i] = 5;
            lit = MakeCode(lengths, 288);
            int distLengths[32];
            // All 32 distance symbols get length 5 here; 30 and 31 are refused further on unless
            // deflate64 is set.
            for (int& len : distLengths) len = 5;
            dist = MakeCode(distLengths, 32);
        } else if (block.type == 2) {
            block.litLenCodeCount = Bits(5) + 257;
            block.distCodeCount = Bits(5) + 1;
            block.clCodeCount = Bits(4) + 4;
            int clLengths[19] = {};
            for (int i = 0; i < block.clCodeCount; ++i) clLengths[kOrder[i]] = Bits(3);
            const Code cl = MakeCode(clLengths, 19);
            std::vector<int> lengths;
            const size_t total = static_cast<size_t>(block.litLenCodeCount + block.distCodeCount);
            // Literal and distance lengths are one run, since a repeat may cross from one table
            // into the other; a repeat that passes the total is caught below.
            while (lengths.size() < total) {
                const int sym = Decode(cl);
                if (sym < 16) lengths.push_back(sym);
                else if (sym == 16) {
                    if (lengths.empty()) throw std::runtime_error("repeat with no length");
                    const int prev = lengths.back();
                    for (int n = 3 + Bits(2); n > 0; --n) lengths.push_back(prev);
                } else if (sym == 17) {
                    for (int n = 3 + Bits(3); n > 0; --n) lengths.push_back(0);
                } else {
                    for (int n = 11 + Bits(7); n > 0; --n) lengths.push_back(0);
                }
            }
            if (lengths.size() != total) throw std::runtime_error("lengths overrun");
            lit = MakeCode(lengths.data(), block.litLenCodeCount);
            dist = MakeCode(lengths.data() + block.litLenCodeCount, block.distCodeCount);
            block.distLengths.assign(lengths.begin() + block.litLenCodeCount, lengths.end());
        } else {
            throw std::runtime_error("block type 3");
        }
        for (;;) {
            const int sym = Decode(lit);
            if (sym < 256) {
                out_.push_back(static_cast<uint8_t>(sym));
                block.tokens.push_back(Lit(sym));
            } else if (sym == 256) {
                return block;
            } else {
                if (sym > 285) throw std::runtime_error("bad length symbol");
                // For deflate64, symbol 285 gives 3 to 65538; otherwise base plus extra bits, e.g.
                // symbol 265 gives 11 or 12.
                const int length = (deflate64_ && sym == 285) ? 3 + Bits(16)
                                                              : kLenBase[sym - 257] + Bits(kLenExtra[sym - 257]);
                const int dsym = Decode(dist);
                if (dsym > (deflate64_ ? 31 : 29)) throw std::runtime_error("bad distance symbol");
                const int distance = kDistBase[dsym] + Bits(kDistExtra[dsym]);
                if (static_cast<size_t>(distance) > out_.size()) throw std::runtime_error("distance too far");
                // Copying one byte at a time lets a match overlap its own output: length 5 at
                // distance 1 repeats the last byte five times.
                for (int i = 0; i < length; ++i) out_.push_back(out_[out_.size() - static_cast<size_t>(distance)]);
                block.tokens.push_back(Match(length, distance));
            }
        }
    }

    // Only a reference: the vector given to the constructor must outlive the reader.
    const std::vector<uint8_t>& data_;
    bool deflate64_;
    size_t bitPos_ = 0;
    std::vector<uint8_t> out_;
};

// All tokens of all blocks, in order.
inline std::vector<DfToken> AllTokens(const std::vector<DfBlock>& blocks) {
    // Block boundaries are dropped, and stored blocks add no tokens.
    std::vector<DfToken> all;
    for (const auto& b : blocks) all.insert(all.end(), b.tokens.begin(), b.tokens.end());
    return all;
}

}  // namespace tavzip::testing
