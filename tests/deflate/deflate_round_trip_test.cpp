// Deflate output inflated by zlib must give back the input, for inputs of
// every shape the compressor treats differently.
#include <gtest/gtest.h>

#include "deflate/deflate.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

using testing::Bytes;

// make is a plain function pointer. The captureless lambdas below convert to it, and each test
// builds its input when it runs.
struct RoundTripCase {
    const char* name;
    Bytes (*make)();
};

Bytes Repeat(uint8_t b, size_t n) { return Bytes(n, b); }

// The shapes include no input, inputs of one to four bytes, long runs of one byte, random bytes
// that barely compress, text, and inputs longer than 65535 bytes.
const RoundTripCase kCases[] = {
    {"empty", [] { return Bytes{}; }},
    {"one_byte", [] { return Bytes{'a'}; }},
    {"two_bytes", [] { return Bytes{'a', 'b'}; }},
    {"three_bytes", [] { return Bytes{'a', 'b', 'c'}; }},
    {"three_equal_bytes", [] { return Bytes{'z', 'z', 'z'}; }},
    {"four_equal_bytes", [] { return Repeat('z', 4); }},
    {"long_run", [] { return Repeat(0x41, 300000); }},
    {"zero_run", [] { return Repeat(0, 100000); }},
    {"random_small", [] { return testing::RandomBytes(1000, 1); }},
    {"random_200k", [] { return testing::RandomBytes(200000, 2); }},
    {"text_1k", [] { return testing::TextBytes(1024, 3); }},
    {"text_500k", [] { return testing::TextBytes(500000, 4); }},
    {"incompressible_70k", [] { return testing::RandomBytes(70000, 5); }},
    {"incompressible_150k", [] { return testing::RandomBytes(150000, 6); }},
    {"mixed", [] {
         Bytes b = testing::TextBytes(60000, 7);
         Bytes r = testing::RandomBytes(80000, 8);
         b.insert(b.end(), r.begin(), r.end());
         Bytes z(50000, 0);
         b.insert(b.end(), z.begin(), z.end());
         // The last part uses the same arguments as the first and starts 190000 bytes after it
         // (60000 + 80000 + 50000).
         Bytes t = testing::TextBytes(60000, 7);
         b.insert(b.end(), t.begin(), t.end());
         return b;
     }},
};

class DeflateRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(DeflateRoundTrip, InflatesBackWithMatchingCrc) {
    const Bytes input = GetParam().make();
    TMemoryStream source = testing::StreamOf(input);
    TMemoryStream dest;
    TAbDeflateHelper helper;
    // Passing through '0' makes the 'n' row apply, since setting the letter already current
    // changes nothing.
    helper.SetOption('0');
    helper.SetOption('n');
    // Deflate returns the CRC-32 of what it read, checked below against zlib's.
    const uint32_t crc = Deflate(source, dest, &helper);
    bool ok = false;
    const Bytes output = testing::ZlibInflate(dest.Data(), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(output, input);
    EXPECT_EQ(crc, testing::ZlibCrc32(input));
    // The helper reports how many bytes it read and wrote, and these must equal the input size and
    // the output size.
    EXPECT_EQ(helper.SourceBytesRead, static_cast<int32_t>(input.size()));
    EXPECT_EQ(helper.BytesWritten, static_cast<int32_t>(dest.Data().size()));
}

// The lambda names each test after its case, e.g.
// Inputs/DeflateRoundTrip.InflatesBackWithMatchingCrc/long_run.
INSTANTIATE_TEST_SUITE_P(Inputs, DeflateRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavzip
