// Over 100 MB through the stream interface, never held in memory: a source
// that generates its bytes from their offsets (so stored data can be read
// again) and a destination that inflates with zlib as it receives and
// compares with the generator. Slow under the sanitizers, so skipped there.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "deflate/deflate.h"
#include "platform/platform_error.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

// 105,000,000 bytes is an exact multiple of the 64-byte chunk. It is not a multiple of the 1 MiB
// CRC piece used below.
constexpr int64_t kSize = 105'000'000;

// Bytes by offset: 64-byte chunks of words, one chunk in seven random.
class TGeneratedData {
public:
    // Handles any offset by regenerating the whole chunk and copying only the requested slice. For
    // example, offset 100 with count 40 takes 28 bytes from chunk 1, starting at byte 36, and then
    // 12 bytes from chunk 2.
    static void Fill(int64_t offset, uint8_t* out, size_t count) {
        while (count > 0) {
            const int64_t chunk = offset / 64;
            const size_t at = static_cast<size_t>(offset % 64);
            uint8_t bytes[64];
            MakeChunk(chunk, bytes);
            const size_t n = std::min(count, size_t{64} - at);
            std::memcpy(out, bytes + at, n);
            out += n;
            offset += static_cast<int64_t>(n);
            count -= n;
        }
    }

private:
    static void MakeChunk(int64_t chunk, uint8_t* bytes) {
        static const char* const kWords[] = {"catalogue ", "record ", "author ", "title ",
                                             "library ",   "school ", "copy ",   "shelf "};
        // Chunks divisible by 7 are seeded by their own index. Every other chunk is seeded by its
        // index mod 5003, so word chunks repeat every 5003 chunks. The +1 keeps chunk 0 from a
        // zero state, which the shift-xor steps would never leave.
        uint64_t state = static_cast<uint64_t>(chunk % 7 == 0 ? chunk : chunk % 5003) * 0x9E3779B97F4A7C15ull + 1;
        auto next = [&state] {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            return state * 0x2545F4914F6CDD1Dull;
        };
        if (chunk % 7 == 0) {
            // A random chunk takes the top byte of each generator output.
            for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(next() >> 56);
            return;
        }
        int i = 0;
        // Words are appended until the chunk is full, so the last word is cut off at byte 64.
        while (i < 64) {
            const char* w = kWords[next() % 8];
            for (; *w != 0 && i < 64; ++w) bytes[i++] = static_cast<uint8_t>(*w);
        }
    }
};

class TGeneratedSource : public TStream {
public:
    // Returns at most count bytes and returns 0 once position_ reaches kSize.
    int32_t Read(void* buffer, int32_t count) override {
        const int64_t n = std::min<int64_t>(count, kSize - position_);
        if (n <= 0) return 0;
        TGeneratedData::Fill(position_, static_cast<uint8_t*>(buffer), static_cast<size_t>(n));
        position_ += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, int origin) override {
        // Any origin other than from-beginning or from-current is measured from the end, kSize.
        position_ = origin == soFromBeginning ? offset : origin == soFromCurrent ? position_ + offset : kSize + offset;
        return position_;
    }

private:
    int64_t position_ = 0;
};

// Inflates what it receives and checks it against the generator.
class TInflatingSink : public TStream {
public:
    // Negative windowBits tells zlib to inflate raw deflate data with no zlib header and a 32 KiB
    // window.
    TInflatingSink() { inflateInit2(&zs_, -15); }
    ~TInflatingSink() override { inflateEnd(&zs_); }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        zs_.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
        zs_.avail_in = static_cast<uInt>(count);
        // Each batch of up to 64 KiB of inflated output is compared with the generator at the
        // running offset checked_. The loop stops once the input is used up, the stream ends or
        // zlib reports an error.
        while (zs_.avail_in > 0 && status_ == Z_OK) {
            uint8_t out[65536];
            zs_.next_out = out;
            zs_.avail_out = sizeof out;
            status_ = inflate(&zs_, Z_NO_FLUSH);
            const size_t n = sizeof out - zs_.avail_out;
            uint8_t expected[65536];
            TGeneratedData::Fill(checked_, expected, n);
            if (std::memcmp(out, expected, n) != 0) mismatch_ = true;
            checked_ += static_cast<int64_t>(n);
            // Z_BUF_ERROR only means zlib could make no progress. It is reset to Z_OK so that
            // later Write calls still inflate.
            if (status_ == Z_BUF_ERROR) status_ = Z_OK;
        }
        // written_ counts the compressed bytes received, which is the position Seek reports.
        written_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, int origin) override {
        // Only position queries are allowed, and any real move throws.
        if (origin != soFromCurrent || offset != 0) throw EStreamError("sink cannot seek");
        return written_;
    }
    // Finished needs the end of the deflate stream, no mismatch and all kSize bytes checked.
    bool Finished() const { return status_ == Z_STREAM_END && !mismatch_ && checked_ == kSize; }
    int64_t Checked() const { return checked_; }

private:
    z_stream zs_{};
    int status_ = Z_OK;
    bool mismatch_ = false;
    int64_t checked_ = 0;
    int64_t written_ = 0;
};

// True in a build with the macro, or when the variable is set to a non-empty value other than "0".
bool Sanitized() {
#ifdef TAVZIP_SANITIZED
    return true;
#else
    const char* env = std::getenv("TAVZIP_SANITIZED");
    return env != nullptr && *env != 0 && std::strcmp(env, "0") != 0;
#endif
}

TEST(DeflateLargeStream, Over100MegabytesRoundTripThroughStreams) {
    if (Sanitized()) GTEST_SKIP() << "100 MB run skipped in the sanitizer build";
    TGeneratedSource source;
    TInflatingSink sink;
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption('n');
    helper.SourceSize = -1;
    int lastPercent = -1;
    bool ordered = true;
    // The handler records whether the percentages ever fall or go past 100. The test then requires
    // that the last one is above 90.
    helper.ProgressHandler = [&](int percent) {
        ordered = ordered && percent >= lastPercent && percent <= 100;
        lastPercent = percent;
    };
    const uint32_t crc = Deflate(source, sink, &helper);
    EXPECT_TRUE(sink.Finished()) << "checked " << sink.Checked();
    // Deflate must have read every generated byte.
    EXPECT_EQ(helper.SourceBytesRead, kSize);
    EXPECT_TRUE(ordered);
    EXPECT_GT(lastPercent, 90);
    // The CRC of the generated bytes, computed by zlib piece by piece.
    uLong expected = crc32(0L, Z_NULL, 0);
    std::vector<uint8_t> piece(1 << 20);
    for (int64_t at = 0; at < kSize; at += static_cast<int64_t>(piece.size())) {
        // 100 full pieces cover 104,857,600 bytes, so the last pass reads the remaining 142,400.
        const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece.size()), kSize - at));
        TGeneratedData::Fill(at, piece.data(), n);
        expected = crc32(expected, piece.data(), static_cast<uInt>(n));
    }
    EXPECT_EQ(crc, static_cast<uint32_t>(expected));
}

}  // namespace
}  // namespace tavzip
