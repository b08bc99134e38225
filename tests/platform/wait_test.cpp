/*
 * TWait splits a wait into slices of at most kSliceMs and calls its tick between them. The wait
 * ends when the readiness check says so or when the limit runs out. Once Cancel has been called,
 * from the tick or from another thread, it ends by throwing EWaitCancelled. A limit of -1 waits
 * with no end.
 */
#include "platform/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavzip {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(WaitTest, WaitsTheWholeLimitInSlicesAndTicksBetweenThem) {
    int ticks = 0;
    int longestSlice = 0;
    TWait wait([&ticks] { ++ticks; });
    const Clock::time_point start = Clock::now();
    // The readiness check gets each slice's length and does the sleeping itself; returning false
    // keeps the wait going to its full limit.
    const bool ready = wait.WaitInSlices(400, [&longestSlice](int slice) {
        longestSlice = std::max(longestSlice, slice);
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        return false;
    });
    EXPECT_FALSE(ready);
    EXPECT_GE(MillisecondsSince(start), 400);
    EXPECT_LE(longestSlice, TWait::kSliceMs);
    EXPECT_GE(ticks, 4);  // about one a slice; a loaded machine runs fewer
}

TEST(WaitTest, ReadyEndsTheWaitAtOnce) {
    TWait wait;
    int calls = 0;
    EXPECT_TRUE(wait.WaitInSlices(-1, [&calls](int) { return ++calls == 3; }));
    EXPECT_EQ(calls, 3);
}

TEST(WaitTest, CancelFromTheTickEndsAnEndlessWait) {
    // The tick is built before the wait exists, so it reaches the wait through this pointer, which
    // is set before any wait begins.
    TWait* self = nullptr;
    int ticks = 0;
    TWait wait([&] {
        if (++ticks == 3) self->Cancel();
    });
    self = &wait;
    EXPECT_THROW(wait.Pause(-1), EWaitCancelled);
    EXPECT_EQ(ticks, 3);
    EXPECT_THROW(wait.Tick(), EWaitCancelled);  // every later wait ends too
}

TEST(WaitTest, CancelFromAnotherThreadEndsAPlainWaitWithinASlice) {
    TWait wait;
    Clock::time_point cancelledAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelledAt = Clock::now();
        wait.Cancel();
    });
    EXPECT_THROW(wait.Pause(60000), EWaitCancelled);
    canceller.join();
    EXPECT_LT(MillisecondsSince(cancelledAt), 1000);  // goal: one slice (50 ms)
}

}  // namespace
}  // namespace tavzip
