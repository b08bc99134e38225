/*
 * Tests the bit writer that deflate output goes through. Bits are packed least significant first
 * and carried across byte and word boundaries. Raw buffers may be written only after byte
 * alignment, and they go straight to the stream. Each bad argument must raise its exact assertion
 * message, and a refusing output stream must surface either its own error or the internal deflate
 * error.
 */
#include "deflate/out_bit_stream.h"

#include <gtest/gtest.h>

#include "faulty_streams.h"
#include "deflate/deflate_error.h"
#include "platform/platform_error.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

TEST(TAbDfOutBitStream, PacksLeastSignificantBitFirst) {
    TMemoryStream out;
    {
        TAbDfOutBitStream bits(&out);
        bits.WriteBits(1, 1);       // 1
        bits.WriteBits(2, 2);       // 0 1
        bits.WriteBits(0x1F, 5);    // 11111 -> first byte 0b11111101
        bits.WriteBits(0xABCD, 16);
        bits.WriteBits(0x3, 3);     // 3 bits into the fourth byte
        bits.Close();
    }
    // The last byte, 0x03, holds the final 3 bits, which Close pads to a whole byte.
    EXPECT_EQ(out.Data(), (testing::Bytes{0xFD, 0xCD, 0xAB, 0x03}));
}

TEST(TAbDfOutBitStream, CarriesBitsAcrossTheWordBoundary) {
    TMemoryStream out;
    TAbDfOutBitStream bits(&out);
    for (int i = 0; i < 10; ++i) bits.WriteBits(0x1ABC & 0x7FFF, 15);  // 150 bits
    bits.Close();
    // 150 bits round up to 19 bytes, and the last byte holds 6 bits plus padding.
    ASSERT_EQ(out.Data().size(), 19u);
    // Read the bits back one by one.
    for (int i = 0; i < 150; ++i) {
        // Bit i is bit i % 8 of byte i / 8, least significant first.
        const int bit = (out.Data()[static_cast<size_t>(i / 8)] >> (i % 8)) & 1;
        EXPECT_EQ(bit, (0x1ABC >> (i % 15)) & 1) << i;
    }
}

TEST(TAbDfOutBitStream, AlignAndWriteBuffer) {
    TMemoryStream out;
    TAbDfOutBitStream bits(&out);
    bits.WriteBits(5, 3);
    // Pads the 3 pending bits so that 5 becomes the whole byte 0x05.
    bits.AlignToByte();
    const uint8_t data[3] = {0x11, 0x22, 0x33};
    bits.WriteBuffer(data, 3);
    EXPECT_EQ(out.Data(), (testing::Bytes{0x05, 0x11, 0x22, 0x33}));  // written through at once
    bits.WriteBits(1, 1);
    // One pending bit leaves the stream unaligned, so WriteBuffer asserts and writes nothing.
    EXPECT_THROW(bits.WriteBuffer(data, 3), EAssertionFailed);
    bits.Close();
    // Close flushes the single pending bit as a fifth byte.
    EXPECT_EQ(out.Data().size(), 5u);
}

TEST(TAbDfOutBitStream, AssertionsOnBadArguments) {
    TMemoryStream out;
    TAbDfOutBitStream bits(&out);
    const struct {
        uint32_t value;
        int count;
        const char* message;
    } cases[] = {{0, 0, "TAbDfOutBitStream.WriteBits: aCount should be from 1 to 16"},
                 {0, 17, "TAbDfOutBitStream.WriteBits: aCount should be from 1 to 16"},
                 {4, 2, "TAbDfOutBitStream.WriteBits: aBits has more than aCount bits"}};
    for (const auto& c : cases) {
        try {
            bits.WriteBits(c.value, c.count);
            ADD_FAILURE() << c.message;
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Constructing the writer with a null stream asserts.
    EXPECT_THROW(TAbDfOutBitStream(nullptr), EAssertionFailed);
}

// The output stream's own error passes unchanged; a short count from a
// stream that reports instead of raising is the internal error.
TEST(TAbDfOutBitStream, RefusedBytesRaiseTheStreamsErrorOrTheInternalError) {
    const testing::Bytes data(100, 7);
    {
        testing::TCappedStream out(10);
        TAbDfOutBitStream bits(&out);
        try {
            // The stream has room for only 10 of the 100 bytes, so the write cannot complete.
            bits.WriteBuffer(data.data(), 100);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_STREQ(e.what(), testing::TCappedStream::kFullMessage);
        }
    }
    {
        testing::TCappedStream out(10, /*shortCounts=*/true);
        TAbDfOutBitStream bits(&out);
        try {
            bits.WriteBuffer(data.data(), 100);
            ADD_FAILURE() << "no error";
        } catch (const EAbInternalDeflateError& e) {
            // With short counts the stream returns 10 instead of throwing, and the writer turns
            // that short count into this internal error.
            EXPECT_STREQ(e.what(), "could not write to the output stream [TAbDfInBitStream.obsEmptyBuffer]");
        }
    }
}

}  // namespace
}  // namespace tavzip
