// The buffered text-line reader: line ends, last lines and block seams.

#include "formats/text_line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/platform_error.h"

namespace tavzip {
namespace {

std::vector<std::string> ReadAll(const std::string& text) {
    TMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.SetPosition(0);
    TStAnsiTextStream reader(stream);
    std::vector<std::string> lines;
    while (!reader.AtEndOfStream()) lines.push_back(reader.ReadLine());
    return lines;
}

struct LinesCase {
    std::string Text;
    std::vector<std::string> Lines;
};

class TextLineReaderTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLineReaderTest, SplitsLines) { EXPECT_EQ(ReadAll(GetParam().Text), GetParam().Lines); }

INSTANTIATE_TEST_SUITE_P(
    Texts, TextLineReaderTest,
    ::testing::Values(LinesCase{"", {}}, LinesCase{"one", {"one"}}, LinesCase{"one\n", {"one"}},
                      LinesCase{"one\r\ntwo\r\n", {"one", "two"}}, LinesCase{"one\ntwo", {"one", "two"}},
                      LinesCase{"\n\n", {"", ""}}, LinesCase{"\r\n", {""}},
                      // CR alone ends a line too, so files of all three conventions read alike.
                      LinesCase{"a\rb\n", {"a", "b"}}, LinesCase{"a\r\r\n", {"a", ""}},
                      LinesCase{"Bay School\r20261214 16:45\r", {"Bay School", "20261214 16:45"}},
                      LinesCase{"\r\r\n\n", {"", "", ""}}));

TEST(TextLineReaderSeamTest, LinesAndCrLfAcrossBlockBoundaries) {
    const size_t block = TStAnsiTextStream::kTextBufferSize;
    // A CR as the last byte of the first block, its LF first in the next.
    std::string text(block - 1, 'x');
    text += "\r\nsecond\r\n";
    text += std::string(3 * block, 'y');  // a line longer than several blocks
    EXPECT_EQ(ReadAll(text), (std::vector<std::string>{std::string(block - 1, 'x'), "second", std::string(3 * block, 'y')}));
    // CR-only ends: a CR last in a block with no LF after it is one line end.
    std::string crOnly(block - 1, 'x');
    crOnly += "\rsecond\r";
    EXPECT_EQ(ReadAll(crOnly), (std::vector<std::string>{std::string(block - 1, 'x'), "second"}));
}

// A line longer than the limit keeps its start and the rest is read past:
// the next line is the one after it.
TEST(TextLineReaderSeamTest, ALongLineIsCutAndReadPast) {
    const std::string text = std::string(5 * TStAnsiTextStream::kTextBufferSize, 't') + "\r\nstamp\n";
    TMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.SetPosition(0);
    TStAnsiTextStream reader(stream);
    EXPECT_EQ(reader.ReadLine(10), "tttttttttt");
    EXPECT_EQ(reader.ReadLine(10), "stamp");
    EXPECT_TRUE(reader.AtEndOfStream());
}

// A stream that fails on its second read.
class TFailingStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override {
        if (reads_++ > 0) throw EReadError("disk went away");
        const int32_t n = std::min<int32_t>(count, 4);
        std::memcpy(buffer, "abcd", static_cast<size_t>(n));
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, int) override { return 0; }

private:
    int reads_ = 0;
};

TEST(TextLineReaderSeamTest, AFailingReadPassesItsError) {
    TFailingStream stream;
    TStAnsiTextStream reader(stream);
    EXPECT_FALSE(reader.AtEndOfStream());
    EXPECT_THROW(reader.ReadLine(), EReadError);
}

}  // namespace
}  // namespace tavzip
