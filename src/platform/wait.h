// The wait: one object for every wait of a command, that keeps a window
// alive while the program waits and ends the wait at once when the user
// cancels.
//
// A window's commands run on the window's own thread. While such a command
// waits (a server's reply, a write the server has not taken, a connect, an
// HTTP request to the sign-in service, the browser's return to the loopback
// listener, the pause between polls of a device sign-in), the window would
// not be painted and would take no input. So the command makes one TWait
// whose tick lets the window handle its pending messages, and hands it to
// everything that waits for it. Each wait then runs in slices of at most
// kSliceMs and ticks between them; a Cancel, from the tick (a Cancel button,
// the question to stop a send) or from another thread, ends the running or
// next wait with EWaitCancelled, so the user is answered within one slice.
//
// A wait without a tick (the command line, the tests' plain runs) waits in
// the same slices, so that it too can be cancelled; the slices cost one
// system call each and nothing else.
//
// Progress: a wait also carries the command's progress report (bytes sent,
// say); the view shows it as it likes, at most as often as it ticks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace tavzip {

// Raised by a wait that was cancelled. What was half done is left as it
// is: a socket is not written to again, a request is abandoned.
class EWaitCancelled : public std::runtime_error {
public:
    EWaitCancelled() : std::runtime_error("The wait was cancelled.") {}
};

class TWait {
public:
    // The longest slice: a Cancel is seen, and the window ticked, at least
    // this often.
    static constexpr int kSliceMs = 50;

    // A wait with nothing to tick.
    TWait() = default;
    // onTick runs between slices, at most once per kSliceMs, on the waiting
    // thread; it may call Cancel, and an exception it throws ends the wait.
    explicit TWait(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
    TWait(const TWait&) = delete;
    TWait& operator=(const TWait&) = delete;

    // Ends the running wait, and every later one, with EWaitCancelled. May
    // be called from any thread.
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }

    // Runs the tick when kSliceMs have passed since it last ran, then
    // raises EWaitCancelled when cancelled. Also for work that never blocks
    // (a transfer the network takes as fast as it is written), so the
    // window stays alive through it too.
    void Tick();
    // Calls waitOnce(sliceMs) until it answers true (ready) or timeoutMs has
    // passed (below 0: no limit), ticking between the calls; returns the
    // last answer. Raises EWaitCancelled when cancelled.
    bool WaitInSlices(int timeoutMs, const std::function<bool(int sliceMs)>& waitOnce);
    // Sleeps milliseconds in slices, ticking meanwhile.
    void Pause(int milliseconds);

    // The progress of the command: a count (bytes, percent) as the command
    // defines it. Empty: nobody listens.
    std::function<void(int64_t count)> OnProgress;
    void Progress(int64_t count) {
        if (OnProgress) OnProgress(count);
    }

private:
    std::function<void()> onTick_;
    std::atomic<bool> cancelled_{false};
    std::chrono::steady_clock::time_point lastTick_ = std::chrono::steady_clock::now();
};

}  // namespace tavzip
