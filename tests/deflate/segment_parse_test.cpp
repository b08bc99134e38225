// The two-core parse as its callers see it: the progress reports of the
// one-core loop, and errors from the source, the destination and the
// progress handler that stop the workers and pass unchanged. And the window
// its workers use: one that searches bytes held elsewhere finds what a
// window reading the whole source finds.
#include "deflate/segment_parse.h"

#include <gtest/gtest.h>

#include <vector>

#include "faulty_streams.h"
#include "deflate/deflate.h"
#include "deflate/input_window.h"
#include "platform/platform_error.h"
#include "zlib_peer.h"

namespace tavzip {
namespace {

using testing::Bytes;

// Text with a stretch of noise and of zeros, so that blocks of all kinds
// are cut and some are stored.
Bytes Sample() {
    Bytes b = testing::TextBytes(180000, 21);
    const Bytes noise = testing::RandomBytes(60000, 22);
    b.insert(b.end(), noise.begin(), noise.end());
    b.insert(b.end(), 30000, 0);
    const Bytes more = testing::TextBytes(120000, 23);
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

struct Outcome {
    Bytes output;
    std::vector<int> progress;
};

Outcome Compress(const Bytes& input, char letter, int32_t segmentSize, int32_t joinSpan) {
    TAbDfSegmentLayoutScope scope(segmentSize, joinSpan);
    TMemoryStream source = testing::StreamOf(input);
    TMemoryStream dest;
    TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption(letter);
    helper.SourceSize = -1;
    Outcome run;
    helper.ProgressHandler = [&run](int percent) { run.progress.push_back(percent); };
    Deflate(source, dest, &helper);
    run.output = dest.Data();
    return run;
}

TEST(SegmentParse, SameBytesAndProgressAsOneCore) {
    const Bytes input = Sample();
    for (char letter : {'n', 'f', 'x'}) {
        const Outcome one = Compress(input, letter, -1, 0);
        ASSERT_GT(one.progress.size(), 20u);
        for (const auto& [size, span] : {std::pair{16384, 2048}, std::pair{40000, 8192}, std::pair{16384, 0}}) {
            const Outcome two = Compress(input, letter, size, span);
            EXPECT_EQ(two.output, one.output) << letter << " " << size << " " << span;
            EXPECT_EQ(two.progress, one.progress) << letter << " " << size << " " << span;
        }
    }
}

// What SeekMatch finds at each position, moving one position at a time.
struct Found {
    bool found;
    int32_t length;
    int32_t distance;
    bool operator==(const Found&) const = default;
};

std::vector<Found> SearchEach(TAbDfInputWindow& window, int32_t count) {
    std::vector<Found> all;
    for (int32_t i = 0; i < count && window.LookAheadCount() == 3; ++i) {
        Found f{false, 0, 0};
        uint8_t literal = 0;
        f.found = window.SeekMatch(258, 0, f.length, f.distance, literal);
        if (!f.found) f.length = f.distance = 0;
        all.push_back(f);
        window.StepOne();
    }
    return all;
}

TEST(SegmentParseWindow, BytesHeldElsewhereAreSearchedAsTheSource) {
    const Bytes input = Sample();
    constexpr int32_t kWindow = 32768;
    constexpr int32_t kFrom = 200000;  // inside the noise, text before it
    const int32_t count = static_cast<int32_t>(input.size()) - kFrom;
    // A window that reads the whole source, searched from kFrom on.
    TMemoryStream source = testing::StreamOf(input);
    TAbDfInputWindow reading(&source, 0, kWindow, 128, false, true);
    SearchEach(reading, kFrom);
    const std::vector<Found> expected = SearchEach(reading, count);
    ASSERT_EQ(expected.size(), static_cast<size_t>(count - 2));

    // The same bytes held elsewhere, from W before kFrom, with tail room;
    // the window has searched other bytes before, whose tables must not
    // leak into this search, and so has the window of a source (whose
    // buffer then keeps its own bytes).
    Bytes held(input.begin() + (kFrom - kWindow), input.end());
    held.resize(held.size() + TAbDfInputWindow::TailRoom, 0xEE);
    const Bytes other = testing::TextBytes(90000, 7);
    TMemoryStream otherSource = testing::StreamOf(other);
    TAbDfInputWindow withSource(&otherSource, 0, kWindow, 128, false, true);
    TAbDfInputWindow without(kWindow, 128, false);
    for (TAbDfInputWindow* window : {&without, &withSource}) {
        Bytes otherHeld = other;
        otherHeld.resize(other.size() + TAbDfInputWindow::TailRoom);
        window->Search(otherHeld.data(), static_cast<int32_t>(other.size()), 5000);
        SearchEach(*window, 70000);
        window->Search(held.data(), static_cast<int32_t>(input.size()) - (kFrom - kWindow), kFrom - kWindow);
        window->Prime(kWindow);
        EXPECT_EQ(window->StreamPosition(), kFrom);
        EXPECT_TRUE(SearchEach(*window, count) == expected);
    }
}

TEST(SegmentParse, ErrorsStopTheWorkersAndPass) {
    const Bytes input = Sample();
    TAbDfSegmentLayoutScope scope(16384, 2048);
    // The source fails while segments are read ahead.
    for (int goodReads : {1, 3, 6}) {
        testing::TFailingReads source(goodReads);
        source.WriteBuffer(input.data(), static_cast<int32_t>(input.size()));
        source.SetPosition(0);
        TMemoryStream dest;
        EXPECT_THROW(Deflate(source, dest, nullptr), EReadError) << goodReads;
    }
    // The destination fills up while the workers parse: its error passes
    // unchanged, or the deflate error for a destination that reports a
    // short count.
    {
        TMemoryStream source = testing::StreamOf(input);
        testing::TCappedStream dest(20000);
        try {
            Deflate(source, dest, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_STREQ(e.what(), testing::TCappedStream::kFullMessage);
        }
        EXPECT_EQ(dest.Size(), 20000);
    }
    {
        TMemoryStream source = testing::StreamOf(input);
        testing::TCappedStream dest(20000, /*shortCounts=*/true);
        EXPECT_THROW(Deflate(source, dest, nullptr), EAbDeflateError);
    }
    // The progress handler aborts half way.
    {
        TMemoryStream source = testing::StreamOf(input);
        TMemoryStream dest;
        TAbDeflateHelper helper;
        helper.SourceSize = -1;
        int last = 0;
        helper.ProgressHandler = [&last](int percent) {
            last = percent;
            if (percent >= 50) throw EAbDeflateError("aborted");
        };
        EXPECT_THROW(Deflate(source, dest, &helper), EAbDeflateError);
        EXPECT_GE(last, 50);
        EXPECT_LT(last, 60);
    }
}

}  // namespace
}  // namespace tavzip
