/*
 * Every TWait wait runs one loop: tick, wait a slice of at most kSliceMs, stop on ready, timeout
 * or cancel.
 */
#include "platform/wait.h"

#include <algorithm>

#include "platform/clock.h"

namespace tavzip {

namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

void TWait::Tick() {
    // lastTick_ starts at construction, so ticking begins one kSliceMs later.
    if (onTick_ && MillisecondsSince(lastTick_) >= kSliceMs) {
        lastTick_ = Clock::now();
        onTick_();
    }
    if (Cancelled()) throw EWaitCancelled();
}

bool TWait::WaitInSlices(int timeoutMs, const std::function<bool(int sliceMs)>& waitOnce) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        Tick();
        int slice = kSliceMs;
        // The last slice is cut to what remains: timeout 120 with 100 elapsed gives 20.
        if (timeoutMs >= 0) slice = static_cast<int>(std::clamp<int64_t>(timeoutMs - MillisecondsSince(start), 0, slice));
        if (waitOnce(slice)) return true;
        if (timeoutMs >= 0 && MillisecondsSince(start) >= timeoutMs) {
            // A cancel during the final slice still raises instead of returning false.
            Tick();
            return false;
        }
    }
}

void TWait::Pause(int milliseconds) {
    WaitInSlices(milliseconds, [](int slice) {
        SleepMilliseconds(static_cast<uint32_t>(slice));
        return false;
    });
}

}  // namespace tavzip
