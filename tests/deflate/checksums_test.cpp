/*
 * Checks the CRC-32 and Adler-32 routines against zlib. The one-call Crc32 gives the finished
 * value. UpdateCrc32, started from Crc32Start, keeps a running value that the caller complements
 * at the end. Both running sums must agree with zlib for several split sizes, every short length
 * at every alignment, and long runs of 0xFF.
 */
#include "deflate/checksums.h"

#include <gtest/gtest.h>

#include "zlib_peer.h"

namespace tavzip {
namespace {

TEST(Checksums, Crc32OfAbc) {
    EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
    // Zero bytes give a CRC of 0.
    EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(Checksums, AgreeWithZlibWhenFedInUnevenPieces) {
    const testing::Bytes data = testing::RandomBytes(300000, 11);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4095}, size_t{4096}, size_t{65537}}) {
        uint32_t crc = Crc32Start;
        uint32_t adler = Adler32Start;
        for (size_t at = 0; at < data.size(); at += piece) {
            // The last piece is shorter whenever piece does not divide 300000: pieces of 4096 end
            // with one of 300000 - 73 * 4096 = 992 bytes.
            const size_t n = std::min(piece, data.size() - at);
            crc = UpdateCrc32(crc, data.data() + at, n);
            adler = UpdateAdler32(adler, data.data() + at, n);
        }
        // The running CRC becomes the finished value only when complemented here; the Adler-32
        // running value needs no last step.
        EXPECT_EQ(~crc, testing::ZlibCrc32(data)) << "piece " << piece;
        EXPECT_EQ(adler, testing::ZlibAdler32(data)) << "piece " << piece;
    }
}

// Every length around the 16- and 64-byte steps of the folding CRC, at
// every alignment, and long runs.
TEST(Checksums, Crc32AgreesWithZlibAtEveryLengthAndAlignment) {
    const testing::Bytes data = testing::RandomBytes(70000, 12);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t n = 0; n < 300; ++n) {
            // The casts give the iterator a signed offset; offset + n stays below 316, well inside
            // the 70000 bytes.
            const testing::Bytes piece(data.begin() + static_cast<long>(offset),
                                       data.begin() + static_cast<long>(offset + n));
            ASSERT_EQ(Crc32(data.data() + offset, n), testing::ZlibCrc32(piece)) << offset << " " << n;
        }
    }
    for (size_t n : {size_t{4096}, size_t{65536 + 13}, data.size()})
        EXPECT_EQ(Crc32(data.data(), n), testing::ZlibCrc32(testing::Bytes(data.begin(), data.begin() + static_cast<long>(n))));
    const testing::Bytes ones(100000, 0xFF);
    EXPECT_EQ(Crc32(ones.data(), ones.size()), testing::ZlibCrc32(ones));
}

TEST(Checksums, Adler32SumsDoNotOverflowOnLongRunsOfFF) {
    const testing::Bytes data(1 << 20, 0xFF);
    EXPECT_EQ(UpdateAdler32(Adler32Start, data.data(), data.size()), testing::ZlibAdler32(data));
}

}  // namespace
}  // namespace tavzip
