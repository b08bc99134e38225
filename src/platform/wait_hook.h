// The wait hook: what a thread with a window does while the host layer waits
// on the network for it.
//
// A window's commands run on the window's own thread. While such a command
// waits for a server, the window would not be painted and would take no
// input; so the thread installs a hook for the span of the command, and
// every wait of the host layer (a socket's reads and writes, the connect's
// pauses) waits in short slices and runs the hook between them. The hook
// lets the window handle its pending messages; it may throw to end the wait
// (the user stopped the command), and the exception leaves the wait as it
// is, with nothing more written.
//
// The hook runs at most once per kWaitHookIntervalMs, also when nothing has
// to be waited for, so a transfer that never blocks keeps the window alive
// too. Without a hook (the command line, the tests' plain runs) every wait
// is one host wait, as before.
#pragma once

#include <cstdint>
#include <functional>

namespace tavzip {

constexpr int kWaitHookIntervalMs = 50;

// Installs hook on this thread for the life of the object; the hook that
// was there before comes back when it ends.
class TWaitHookScope {
public:
    explicit TWaitHookScope(std::function<void()> hook);
    ~TWaitHookScope();
    TWaitHookScope(const TWaitHookScope&) = delete;
    TWaitHookScope& operator=(const TWaitHookScope&) = delete;

private:
    std::function<void()> previous_;
};

// Whether this thread has a hook.
bool WaitHookSet();
// Runs this thread's hook when one is set and kWaitHookIntervalMs have
// passed since it last ran. The hook's exception passes through.
void RunWaitHook();
// Waits by calling waitOnce(sliceMs) until it answers true (ready) or
// timeoutMs has passed (below 0: no limit); returns the last answer. With a
// hook set, each slice lasts at most kWaitHookIntervalMs and the hook runs
// between slices; without one, waitOnce(timeoutMs) is called once.
bool WaitInSlices(int timeoutMs, const std::function<bool(int sliceMs)>& waitOnce);
// Sleeps milliseconds, running the hook meanwhile as WaitInSlices does.
void PauseMilliseconds(uint32_t milliseconds);

}  // namespace tavzip
