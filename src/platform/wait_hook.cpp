// The wait hook of a thread: kept per thread, so a worker thread (the
// connect's) never runs the window's hook.

#include "platform/wait_hook.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"

namespace tavzip {

namespace {

using Clock = std::chrono::steady_clock;

// thread_local, so each thread sees only the hook its own TWaitHookScope installed.
thread_local std::function<void()> threadHook;
thread_local Clock::time_point lastRun{};

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// Keeps the old hook in previous_ so nested scopes restore it; resetting lastRun delays the first
// run by kWaitHookIntervalMs.
TWaitHookScope::TWaitHookScope(std::function<void()> hook) : previous_(std::move(threadHook)) {
    threadHook = std::move(hook);
    lastRun = Clock::now();
}

TWaitHookScope::~TWaitHookScope() { threadHook = std::move(previous_); }

bool WaitHookSet() { return static_cast<bool>(threadHook); }

void RunWaitHook() {
    if (!threadHook || MillisecondsSince(lastRun) < kWaitHookIntervalMs) return;
    lastRun = Clock::now();
    threadHook();
}

bool WaitInSlices(int timeoutMs, const std::function<bool(int sliceMs)>& waitOnce) {
    // Without a hook the whole timeout, even a negative one, goes to a single waitOnce call.
    if (!threadHook) return waitOnce(timeoutMs);
    const Clock::time_point start = Clock::now();
    for (;;) {
        RunWaitHook();
        int slice = kWaitHookIntervalMs;
        if (timeoutMs >= 0) slice = static_cast<int>(std::clamp<int64_t>(timeoutMs - MillisecondsSince(start), 0, slice));
        if (waitOnce(slice)) return true;
        // Unlike TWait, no hook runs after the timeout expires.
        if (timeoutMs >= 0 && MillisecondsSince(start) >= timeoutMs) return false;
    }
}

void PauseMilliseconds(uint32_t milliseconds) {
    // waitOnce always answers false, so the sleep runs to the full time, sliced only when a hook
    // is set.
    WaitInSlices(static_cast<int>(milliseconds), [](int slice) {
        SleepMilliseconds(static_cast<uint32_t>(slice));
        return false;
    });
}

}  // namespace tavzip
