// The compressed bytes are frozen: for a table of inputs and settings, the
// size and CRC-32 of the deflate stream and the checksum Deflate returns
// must stay what this compressor produced when the table was made. Any
// change to the match search, the block splitting or the codes that alters
// a single output bit shows here. Every case also runs with the two-core
// parse cut into small segments, so that the joins between segments are
// crossed many times, and once more with joins that can never meet, which
// makes the parse fall back to one core after the first segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deflate/deflate.h"
#include "deflate/segment_parse.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

using testing::Bytes;

// dBASE-like table: a header with zero bytes, then fixed records of
// space-padded text and digits and no zero byte, as the catalogue has.
Bytes TableBytes(size_t n, uint32_t seed) {
    const Bytes words = testing::TextBytes(n, seed);
    Bytes out(256, 0);
    out[0] = 3;
    std::memcpy(out.data() + 32, "TITLE      C", 12);
    size_t record = 0;
    while (out.size() < n) {
        std::string r = " " + std::to_string(100000 + record * 7);
        const size_t from = (record * 131) % (words.size() - 60);
        r.append(words.begin() + static_cast<long>(from), words.begin() + static_cast<long>(from + 20 + record % 37));
        r.resize(120, ' ');
        r += std::to_string(1950 + record % 70) + "  " + std::to_string(record % 5);
        r.resize(160, ' ');
        out.insert(out.end(), r.begin(), r.end());
        ++record;
    }
    out.resize(n);
    return out;
}

// Text, noise, zeros, the text again and a long period-3 run.
Bytes MixedBytes() {
    Bytes b = testing::TextBytes(60000, 7);
    const Bytes r = testing::RandomBytes(50000, 8);
    b.insert(b.end(), r.begin(), r.end());
    b.insert(b.end(), 70000, 0);
    const Bytes t = testing::TextBytes(40000, 7);
    b.insert(b.end(), t.begin(), t.end());
    for (int i = 0; i < 90000; ++i) b.push_back(static_cast<uint8_t>("abc"[i % 3] + (i % 9973 == 0)));
    return b;
}

Bytes Input(int which) {
    switch (which) {
        case 0: return testing::TextBytes(200000, 11);
        case 1: return TableBytes(200000, 12);
        default: return MixedBytes();
    }
}

struct FrozenCase {
    const char* name;
    int input;        // 0 text, 1 table, 2 mixed
    char letter;      // applied after '0'; 0: none
    int32_t options;  // -1: as the letter left them
    int32_t window;
    uint32_t size;
    uint32_t outputCrc;
    uint32_t checksum;
};

// clang-format off
const FrozenCase kCases[] = {
    {"text_n",            0, 'n', -1, 32768, 40650, 0x419BAF9F, 0xEF7563AA},
    {"text_f",            0, 'f', -1, 32768, 48575, 0x86EC718F, 0xEF7563AA},
    {"text_s",            0, 's', -1, 32768, 49401, 0x29C2BB32, 0xEF7563AA},
    {"text_x",            0, 'x', -1, 32768, 36342, 0x8B5118F6, 0xEF7563AA},
    {"text_2",            0, '2', -1, 32768, 43586, 0xC4B98318, 0xEF7563AA},
    {"text_n_w1024",      0, 'n', -1, 1024,  46312, 0x3CAE6338, 0xEF7563AA},
    {"text_n_w8192",      0, 'n', -1, 8192,  40392, 0x6358F667, 0xEF7563AA},
    {"text_fixed",        0, 'n', 2 | 8, 32768, 50890, 0x1ECB712C, 0xEF7563AA},
    {"text_dynamic",      0, 'n', 4 | 8, 32768, 40650, 0x419BAF9F, 0xEF7563AA},
    {"text_greedy",       0, 'n', 7, 32768, 40752, 0x98F2A84C, 0xEF7563AA},
    {"text_adler",        0, 'n', 15 | 32, 32768, 40650, 0x419BAF9F, 0x0444D6E9},
    {"text_deflate64",    0, 'n', 15 | 16, 65536, 40814, 0xBE1143CE, 0xEF7563AA},
    {"table_n",           1, 'n', -1, 32768, 22369, 0x27BAEA0E, 0x9DBE4DC6},
    {"table_f",           1, 'f', -1, 32768, 25479, 0x167CFC7A, 0x9DBE4DC6},
    {"table_x",           1, 'x', -1, 32768, 22015, 0x20FACEA3, 0x9DBE4DC6},
    {"table_n_w4096",     1, 'n', -1, 4096,  24961, 0xFFAFC069, 0x9DBE4DC6},
    {"table_deflate64",   1, 'n', 15 | 16, 65536, 22442, 0x6C3844D4, 0x9DBE4DC6},
    {"mixed_n",           2, 'n', -1, 32768, 73839, 0xD917BD89, 0xFDFFA58F},
    {"mixed_s",           2, 's', -1, 32768, 79562, 0x32500B50, 0xFDFFA58F},
    {"mixed_x",           2, 'x', -1, 32768, 72455, 0xF6F8301F, 0xFDFFA58F},
    {"mixed_stored",      2, 'n', 1, 32768, 310025, 0xC125082F, 0xFDFFA58F},
    {"mixed_fixed",       2, 'n', 2, 32768, 79955, 0xC6D66DD0, 0xFDFFA58F},
    {"mixed_n_w2048",     2, 'n', -1, 2048,  76740, 0x60DC0B41, 0xFDFFA58F},
    {"mixed_deflate64",   2, 'x', 15 | 16, 65536, 71893, 0x1634F238, 0xFDFFA58F},
    // The smallest windows, long chains over the 64 KiB window, and one
    // cheapest-block greedy run on a mid-sized window.
    {"text_x_w256",       0, 'x', -1, 256,   62704, 0x25448C83, 0xEF7563AA},
    {"table_s_w512",      1, 's', -1, 512,   36593, 0x2319E019, 0x9DBE4DC6},
    {"table_x_deflate64", 1, 'x', 15 | 16, 65536, 21627, 0x9EF179C9, 0x9DBE4DC6},
    {"mixed_greedy_w16384", 2, 'n', 7, 16384, 74033, 0xE78760C4, 0xFDFFA58F},
};
// clang-format on

struct Layout {
    const char* name;
    int32_t segmentSize;  // 0: the built-in layout
    int32_t joinSpan;
};

const Layout kLayouts[] = {{"built_in", 0, 0}, {"small_segments", 24576, 4096}, {"joins_never_meet", 24576, 0}};

class FrozenOutput : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(FrozenOutput, SameBytesAsFrozen) {
    const FrozenCase& c = GetParam();
    const Bytes input = Input(c.input);
    for (const Layout& layout : kLayouts) {
        TAbDfSegmentLayoutScope scope(layout.segmentSize, layout.joinSpan);
        TMemoryStream source = testing::StreamOf(input);
        TMemoryStream dest;
        TAbDeflateHelper helper;
        helper.SetOption('0');
        if (c.letter != 0) helper.SetOption(c.letter);
        if (c.options >= 0) helper.SetOptions(c.options);
        helper.SlidingWindowSize = c.window;
        const uint32_t checksum = Deflate(source, dest, &helper);
        const Bytes& out = dest.Data();
        const uint32_t outputCrc = testing::ZlibCrc32(out);
        EXPECT_EQ(out.size(), c.size) << layout.name;
        EXPECT_EQ(outputCrc, c.outputCrc) << layout.name;
        EXPECT_EQ(checksum, c.checksum) << layout.name;
        if (out.size() != c.size || outputCrc != c.outputCrc || checksum != c.checksum)
            std::printf("    {\"%s\", %u, 0x%08X, 0x%08X},\n", c.name, static_cast<unsigned>(out.size()), outputCrc,
                        checksum);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FrozenOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavzip
