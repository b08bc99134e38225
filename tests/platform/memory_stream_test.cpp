// The memory stream's writes: appended, over old bytes, partly over them and
// past the end, and after a seek beyond the end (the gap reads as zeros).
#include <gtest/gtest.h>

#include <string>

#include "platform/stream.h"

namespace tavzip {
namespace {

struct WriteCase {
    const char* name;
    int64_t seekTo;  // before the second write
    std::string second;
    std::string expected;
    int64_t position;  // after it
};

TEST(MemoryStreamTest, WritesLandWhereThePositionStands) {
    const WriteCase cases[] = {
        {"appended", 6, "ghi", "abcdefghi", 9},
        {"over old bytes", 1, "XY", "aXYdef", 3},
        {"over the tail and past the end", 4, "XYZW", "abcdXYZW", 8},
        {"after a gap", 8, "Z", std::string("abcdef\0\0Z", 9), 9},
        {"nothing", 2, "", "abcdef", 2},
    };
    for (const WriteCase& c : cases) {
        TMemoryStream stream;
        stream.WriteBuffer("abcdef", 6);
        stream.Seek(c.seekTo, soFromBeginning);
        EXPECT_EQ(stream.Write(c.second.data(), static_cast<int32_t>(c.second.size())),
                  static_cast<int32_t>(c.second.size()))
            << c.name;
        EXPECT_EQ(stream.AsString(), c.expected) << c.name;
        EXPECT_EQ(stream.Position(), c.position) << c.name;
    }
}

}  // namespace
}  // namespace tavzip
