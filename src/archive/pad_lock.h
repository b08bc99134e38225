// TAbPadLock: the re-entrant lock around an archive's busy sections. Every
// caller is the user-interface thread in this system, so it is never
// contended; a recursive mutex keeps nested busy sections legal.
#pragma once

#include <mutex>

namespace tavzip {

class TAbPadLock {
public:
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace tavzip
