// Deflate as its callers see it: settings, results, checksums, errors, and
// streams that behave unlike a memory stream.
#include "deflate/deflate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "block_reader.h"
#include "faulty_streams.h"
#include "platform/platform_error.h"
#include "support/failing_read.h"
#include "support/temp_drive.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

using testing::Bytes;

// Hands out at most `piece` bytes per read, as a pipe or a paged stream may.
class TTrickleStream : public TMemoryStream {
public:
    explicit TTrickleStream(int32_t piece) : piece_(piece) {}
    int32_t Read(void* buffer, int32_t count) override {
        return TMemoryStream::Read(buffer, count < piece_ ? count : piece_);
    }

private:
    int32_t piece_;
};

TAbDeflateHelper OptionN() {
    TAbDeflateHelper h;
    h.SetOption('0');
    h.SetOption('n');
    return h;
}

TEST(Deflate, ChecksumOfAbcAndResults) {
    TMemoryStream source = testing::StreamOf(Bytes{'a', 'b', 'c'});
    TMemoryStream dest;
    dest.WriteBuffer("xyz", 3);  // output goes after what is there
    TAbDeflateHelper helper = OptionN();
    EXPECT_EQ(Deflate(source, dest, &helper), 0x352441C2u);
    EXPECT_EQ(helper.SourceBytesRead, 3);
    EXPECT_EQ(helper.BytesWritten, static_cast<int32_t>(dest.Data().size()) - 3);
    bool ok = false;
    EXPECT_EQ(testing::ZlibInflate(Bytes(dest.Data().begin() + 3, dest.Data().end()), ok), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(ok);
}

TEST(Deflate, Adler32WhenAsked) {
    const Bytes input = testing::TextBytes(100000, 3);
    for (int32_t mode : {OptStoredBlocks, 15}) {
        TMemoryStream source = testing::StreamOf(input);
        TMemoryStream dest;
        TAbDeflateHelper helper;
        helper.SetOptions(mode | OptAdler32);
        EXPECT_EQ(Deflate(source, dest, &helper), testing::ZlibAdler32(input)) << mode;
    }
}

// The working copy is what changes; the caller's record is only read.
TEST(Deflate, CallerSettingsAreNotChanged) {
    TAbDeflateHelper helper = OptionN();
    helper.SetOptions(7);  // no lazy matching: the working copy raises its limit
    const int32_t lazy = helper.LazyMatchLimit();
    TMemoryStream source = testing::StreamOf(testing::TextBytes(5000, 4));
    TMemoryStream dest;
    Deflate(source, dest, &helper);
    EXPECT_EQ(helper.LazyMatchLimit(), lazy);
    EXPECT_EQ(helper.OptionLetter(), '?');
    EXPECT_EQ(helper.SufficientLength(), 16);
}

TEST(Deflate, SearchParametersWithoutLimitStillRoundTrip) {
    const Bytes input = testing::TextBytes(300000, 5);
    TAbDeflateHelper helper;
    helper.SetSufficientLength(-1);
    helper.SetMaxChainLength(-1);
    helper.SetLazyMatchLimit(-1);
    TMemoryStream source = testing::StreamOf(input);
    TMemoryStream dest;
    Deflate(source, dest, &helper);
    bool ok = false;
    EXPECT_EQ(testing::ZlibInflate(dest.Data(), ok), input);
    EXPECT_TRUE(ok);
}

// A source that returns short reads gives the same bytes as one that fills
// every read (and does not stop early).
TEST(Deflate, ShortReadsGiveTheSameOutput) {
    Bytes input = testing::TextBytes(200000, 6);
    const Bytes noise = testing::RandomBytes(70000, 7);  // stored blocks re-read too
    input.insert(input.end(), noise.begin(), noise.end());
    TMemoryStream plain = testing::StreamOf(input);
    TMemoryStream expected;
    TAbDeflateHelper h1 = OptionN();
    const uint32_t crc = Deflate(plain, expected, &h1);
    for (int32_t piece : {1000, 16384, 40000}) {
        for (char letter : {'n', '0'}) {
            TTrickleStream trickle(piece);
            trickle.WriteBuffer(input.data(), static_cast<int32_t>(input.size()));
            trickle.SetPosition(0);
            TMemoryStream dest;
            TAbDeflateHelper h2 = OptionN();
            h2.SetOption(letter);
            EXPECT_EQ(Deflate(trickle, dest, &h2), crc) << piece;
            if (letter == 'n') {
                EXPECT_EQ(dest.Data(), expected.Data()) << piece;
            }
            bool ok = false;
            EXPECT_EQ(testing::ZlibInflate(dest.Data(), ok), input) << piece << letter;
            EXPECT_TRUE(ok);
        }
    }
}

// Stored data is fetched again by source offset; a source that does not
// stand at its start still gives its own bytes back.
TEST(Deflate, SourceNotAtItsStart) {
    const Bytes prefix(1000, 'P');
    const Bytes input = testing::RandomBytes(100000, 8);
    Bytes all = prefix;
    all.insert(all.end(), input.begin(), input.end());
    TMemoryStream source = testing::StreamOf(all);
    source.SetPosition(1000);
    TMemoryStream dest;
    TAbDeflateHelper helper = OptionN();
    EXPECT_EQ(Deflate(source, dest, &helper), testing::ZlibCrc32(input));
    EXPECT_EQ(helper.SourceBytesRead, 100000);
    bool ok = false;
    EXPECT_EQ(testing::ZlibInflate(dest.Data(), ok), input);
    EXPECT_TRUE(ok);
}

// Deflate64 (never used by the archive): matches up to 65536 bytes long and
// up to 65536 back. No zlib peer reads it; the test reader does.
TEST(Deflate, Deflate64LongMatchesAndDistances) {
    const Bytes block = testing::RandomBytes(1000, 15);
    Bytes input = block;
    const Bytes noise = testing::RandomBytes(50000, 16);
    input.insert(input.end(), noise.begin(), noise.end());
    input.insert(input.end(), block.begin(), block.end());  // 51000 back
    input.insert(input.end(), 100000, 'r');                   // one 65536-long match
    TMemoryStream source = testing::StreamOf(input);
    TMemoryStream dest;
    TAbDeflateHelper helper = OptionN();
    helper.SetOptions(helper.Options() | OptDeflate64);
    helper.SlidingWindowSize = 65536;
    EXPECT_EQ(Deflate(source, dest, &helper), testing::ZlibCrc32(input));
    testing::DfBlockReader reader(dest.Data(), true);
    const auto tokens = testing::AllTokens(reader.ReadAll());
    EXPECT_EQ(reader.Output(), input);
    bool far = false;
    bool longest = false;
    for (const auto& t : tokens) {
        far = far || (t.length > 0 && t.value == 51000);
        longest = longest || t.length == 65536;
    }
    EXPECT_TRUE(far);
    EXPECT_TRUE(longest);
}

TEST(Deflate, AssertionsOnMisuse) {
    TMemoryStream a;
    TMemoryStream b;
    TAbDeflateHelper none;
    none.SetOptions(8);
    const struct {
        TStream* source;
        TStream* dest;
        TAbDeflateHelper* helper;
        const char* message;
    } cases[] = {{nullptr, &b, nullptr, "Deflate: aSource stream cannot be nil"},
                 {&a, nullptr, nullptr, "Deflate: aDest stream cannot be nil"},
                 {&a, &b, &none, "Deflate: aHelper.Options must enable some kind of archiving"}};
    for (const auto& c : cases) {
        try {
            Deflate(c.source, c.dest, c.helper);
            ADD_FAILURE() << c.message;
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Deflate, WindowSizeMustBeAPowerOfTwo) {
    for (int32_t size : {0, -4, 3000}) {
        TMemoryStream source = testing::StreamOf(Bytes{'a', 'b', 'c', 'd'});
        TMemoryStream dest;
        TAbDeflateHelper helper;
        helper.SlidingWindowSize = size;
        EXPECT_THROW(Deflate(source, dest, &helper), EAssertionFailed) << size;
    }
}

// A destination that raises, as a full disk's file does, passes its error
// through unchanged with nothing more written; one that reports a short
// count becomes the deflate error.
TEST(Deflate, RefusedOutputRaisesTheStreamsErrorOrTheDeflateError) {
    {
        TMemoryStream source = testing::StreamOf(testing::RandomBytes(100000, 9));
        testing::TCappedStream dest(1000);
        try {
            Deflate(source, dest, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_STREQ(e.what(), testing::TCappedStream::kFullMessage);
        }
        EXPECT_EQ(dest.Size(), 1000);
    }
    {
        TMemoryStream source = testing::StreamOf(testing::RandomBytes(100000, 9));
        testing::TCappedStream dest(1000, /*shortCounts=*/true);
        try {
            Deflate(source, dest, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EAbDeflateError& e) {
            EXPECT_STREQ(e.what(),
                         "Vantrel deflate error. (Internal cause: could not write to the output stream "
                         "[TAbDfInBitStream.obsEmptyBuffer])");
        }
    }
}

TEST(Deflate, SourceReadErrorsPassUnchanged) {
    for (int goodReads : {0, 1, 2}) {
        testing::TFailingReads source(goodReads);
        const Bytes input = testing::RandomBytes(200000, 10);
        source.WriteBuffer(input.data(), static_cast<int32_t>(input.size()));
        source.SetPosition(0);
        TMemoryStream dest;
        EXPECT_THROW(Deflate(source, dest, nullptr), EReadError) << goodReads;
    }
}

// The same through a real file: a failing host read in the middle of the
// window's refill is an error for the caller, not the end of the input.
TEST(Deflate, FileReadErrorDuringTheRefillReachesTheCaller) {
    if (!testing::TFailingRead::Available()) GTEST_SKIP() << "no file whose reads fail on this host";
    testing::TTempDrive drive;
    testing::TFailingRead memory;
    std::unique_ptr<TFileStream> source = memory.Open();
    TMemoryStream dest;
    EXPECT_THROW(Deflate(*source, dest, nullptr), EReadError);
}

// Stored-only mode with a size larger than the source: the missing bytes
// are a read error, not a stream that silently lacks its final block.
TEST(Deflate, StoredOnlySourceShorterThanItsSize) {
    TMemoryStream source = testing::StreamOf(testing::RandomBytes(1000, 11));
    TMemoryStream dest;
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SourceSize = 70000;
    helper.ProgressHandler = [](int) {};
    EXPECT_THROW(Deflate(source, dest, &helper), EReadError);
}

TEST(Deflate, StoredOnlyProgress) {
    TMemoryStream source = testing::StreamOf(testing::RandomBytes(150000, 12));
    TMemoryStream dest;
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SourceSize = -1;
    std::vector<int> seen;
    helper.ProgressHandler = [&seen](int p) { seen.push_back(p); };
    Deflate(source, dest, &helper);
    EXPECT_EQ(seen, (std::vector<int>{44, 87, 100}));
}

TEST(Deflate, PassphraseIsRefusedRatherThanIgnored) {
    TMemoryStream source = testing::StreamOf(Bytes{'a'});
    TMemoryStream dest;
    TAbDeflateHelper helper;
    helper.Passphrase = "secret";
    EXPECT_THROW(Deflate(source, dest, &helper), EAbDeflateError);
    EXPECT_TRUE(dest.Data().empty());
}

TEST(Deflate, LogFileGetsTheFixedNote) {
    testing::TTempDrive drive;
    TMemoryStream source = testing::StreamOf(Bytes{'a', 'b'});
    TMemoryStream dest;
    TAbDeflateHelper helper;
    helper.LogFileName = drive.Path("deflate.log");
    Deflate(source, dest, &helper);
    EXPECT_EQ(drive.ReadFile("deflate.log"),
              "DEFLATING STREAM...\r\nNeed to recompile the app with UseLogging turned on\r\n");
}

}  // namespace
}  // namespace tavzip
