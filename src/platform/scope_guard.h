// TScopeGuard: runs an action when the scope that holds it is left, by any
// way out, an exception included (the try/finally of this code base).
//
//     BeginBusy();
//     TScopeGuard busy([this] { EndBusy(); });
//
// The action runs from a destructor, so it must not throw.
#pragma once

#include <utility>

namespace tavzip {

template <class F>
class TScopeGuard {
public:
    explicit TScopeGuard(F action) : action_(std::move(action)) {}
    ~TScopeGuard() { action_(); }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

private:
    F action_;
};

template <class F>
TScopeGuard(F) -> TScopeGuard<F>;

}  // namespace tavzip
