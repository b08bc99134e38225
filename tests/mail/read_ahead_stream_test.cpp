// The read-ahead under the attachment encoder: small reads across block
// boundaries give the source's bytes in order, and positions stay true.
#include <gtest/gtest.h>

#include <string>

#include "mail/read_ahead_stream.h"

namespace tavzip {
namespace {

TEST(ReadAheadStreamTest, SmallReadsAcrossBlocksAndSeeks) {
    TMemoryStream source;
    std::string data(3 * TIdReadAheadStream::kBlockSize + 123, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    source.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    TIdReadAheadStream stream(source);
    stream.SetPosition(0);
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(data.size()));
    std::string read;
    char piece[57];
    for (;;) {
        const int32_t got = stream.Read(piece, sizeof piece);
        if (got == 0) break;
        read.append(piece, static_cast<size_t>(got));
        if (read.size() == 57 * 1000) {
            EXPECT_EQ(stream.Position(), 57 * 1000);
        }
    }
    EXPECT_TRUE(read == data);
    stream.SetPosition(10);
    ASSERT_EQ(stream.Read(piece, 3), 3);
    EXPECT_EQ(std::string(piece, 3), data.substr(10, 3));
    EXPECT_EQ(stream.Seek(5, soFromCurrent), 18);
    ASSERT_EQ(stream.Read(piece, 2), 2);
    EXPECT_EQ(std::string(piece, 2), data.substr(18, 2));
}

}  // namespace
}  // namespace tavzip
