// How often a running count is shown: at most kIntervalMs apart, plus the
// final value once the work has ended.
//
// The mail command's byte count changes once per line written (every 76
// bytes of an attachment); painting each one would cost more than sending
// it. Ten updates a second read as a moving count and cost nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace tavzip {

class TUpdateThrottle {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr int kIntervalMs = 100;

    // Starts a new span: the first value of it is shown at once.
    void Reset() { shown_ = false; }
    // Whether a value arriving at now is to be shown; when it is, the
    // throttle counts it as shown.
    bool Due(TimePoint now) {
        if (shown_ && now - lastShown_ < std::chrono::milliseconds(kIntervalMs)) return false;
        shown_ = true;
        lastShown_ = now;
        return true;
    }

private:
    bool shown_ = false;
    TimePoint lastShown_{};
};

}  // namespace tavzip
