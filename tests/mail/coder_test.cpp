// The base64 coders: whole strings (AUTH LOGIN credentials) and attachment
// streams in lines of 57 source bytes, each line one write.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mail/coder_3to4.h"
#include "mail/errors.h"
#include "mail/message_encoder.h"

namespace tavzip {
namespace {

// A destination that records every write separately.
class TWriteLog : public TStream {
public:
    // Each Write call becomes its own entry, so a test can check how output is split into calls,
    // not just its bytes.
    std::vector<std::string> Writes;
    // The log only collects writes: Read yields nothing and Seek always reports 0.
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        Writes.emplace_back(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return count;
    }
    int64_t Seek(int64_t, int) override { return 0; }
};

std::string DecodeBase64(const std::string& text) {
    const std::string alphabet = TIdEncoderMIME::kBase64Alphabet;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=' || c == '\r' || c == '\n') continue;
        // Shifts in six bits per character and emits a byte whenever eight are pending. For "Zg",
        // the first character leaves 6 bits; the second makes 12 and emits 'f', and the 4 leftover
        // bits are dropped.
        bits = bits << 6 | static_cast<uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

TEST(EncodeBase64Test, StandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [plain, encoded] : cases) EXPECT_EQ(EncodeBase64(plain), encoded) << plain;
}

TEST(EncodeBase64Test, StreamCountMustBeAMultipleOfThree) {
    TMemoryStream source;
    source.WriteBuffer("abcdefg", 7);
    source.SetPosition(0);
    TIdEncoderMIME coder;
    try {
        // 4 is not a multiple of three, so Encode throws. The next call still reads "abc", which
        // shows the failed call consumed nothing.
        coder.Encode(source, 4);
        FAIL();
    } catch (const EIdException& e) {
        EXPECT_STREQ(e.what(), "Uneven size in Encode.");
    }
    EXPECT_EQ(coder.Encode(source, 3), "YWJj");
    // -1 encodes the rest, "defg", with padding; once the stream is at its end, a further call
    // gives an empty string.
    EXPECT_EQ(coder.Encode(source, -1), "ZGVmZw==");
    EXPECT_EQ(coder.Encode(source, 3), "");
}

TEST(MessageEncoderMimeTest, LinesOf57BytesEachOneWrite) {
    struct {
        size_t size;
        std::vector<size_t> lineLengths;  // without CR LF
    } const cases[] = {
        {0, {}}, {1, {4}}, {57, {76}}, {58, {76, 4}}, {114, {76, 76}}, {1000, std::vector<size_t>(17, 76)},
    };
    // A fixed seed keeps the random data the same on every run.
    std::mt19937 random(7);
    for (const auto& c : cases) {
        std::string data(c.size, '\0');
        for (char& b : data) b = static_cast<char>(random());
        TMemoryStream source;
        source.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));  // position at the end: it rewinds
        TWriteLog destination;
        TIdMessageEncoderMIME().EncodeStream(source, destination);
        std::vector<size_t> lengths;
        std::string joined;
        for (const auto& w : destination.Writes) {
            ASSERT_GE(w.size(), 2u);
            EXPECT_EQ(w.substr(w.size() - 2), "\r\n");
            // A leading dot has special meaning on an SMTP data line, so no encoded line may start
            // with one.
            EXPECT_NE(w[0], '.');
            lengths.push_back(w.size() - 2);
            joined += w;
        }
        auto expected = c.lineLengths;
        if (c.size == 1000) expected.push_back(44);  // 1000 = 17 * 57 + 31
        EXPECT_EQ(lengths, expected) << c.size;
        EXPECT_EQ(DecodeBase64(joined), data) << c.size;
        if (c.size == 58) {
            // 58 bytes make one full line plus one byte, whose 4 characters end in two pad
            // characters.
            EXPECT_EQ(destination.Writes[1].substr(2, 2), "==");
        }
    }
}

TEST(MessageEncoderTest, RegistryAndUuFraming) {
    // An unknown name throws, while "uue" in lower case is still found.
    EXPECT_THROW(CreateMessageEncoder("YENC"), EIdException);
    auto uue = CreateMessageEncoder("uue");
    uue->Filename = "a.txt";
    TMemoryStream source;
    source.WriteBuffer("Cat", 3);
    TWriteLog destination;
    uue->EncodeStream(source, destination);
    // The length character for 3 bytes is '#' (32 + 3). The line "`" stands for a zero-length line
    // before "end".
    EXPECT_EQ(destination.Writes, (std::vector<std::string>{"begin 644 a.txt\r\n", "#0V%T\r\n", "`\r\n", "end\r\n"}));
    // Full lines of 45 bytes: a length character and 60 more; then the rest.
    for (const char* name : {"UUE", "XXE"}) {
        auto coder = CreateMessageEncoder(name);
        TMemoryStream longer;
        longer.WriteBuffer(std::string(91, '\xFF').data(), 91);
        TWriteLog lines;
        coder->EncodeStream(longer, lines);
        ASSERT_EQ(lines.Writes.size(), 6u) << name;
        // 91 bytes are two full lines of 45 (a length character plus 60 characters each) and one
        // byte on a third line. Bytes of all ones map to the alphabet's last character.
        const std::string full = std::string(1, name[0] == 'U' ? 'M' : 'h') + std::string(60, name[0] == 'U' ? '_' : 'z');
        EXPECT_EQ(lines.Writes[1], full + "\r\n") << name;
        EXPECT_EQ(lines.Writes[2], full + "\r\n") << name;
        EXPECT_EQ(lines.Writes[3].size(), 1u + 4u + 2u) << name;
    }
}

}  // namespace
}  // namespace tavzip
