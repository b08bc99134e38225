// Run guards on POSIX: flock on a lock file, and signal handlers that unlink
// the watched names.
//
// The lock file is removed by its holder when it lets go, or interrupted
// by a signal (a run killed outright leaves it, unlocked). A run that opened
// the file just before that removal would lock a file without a name, so
// each run checks after locking that the name still leads to the file it
// holds, and starts again when it does not.
//
// The handler touches only a fixed table of paths; each slot's path is
// written before the slot is marked in use, and the handler reads the mark
// first, so it never sees a half-written path. It unlinks, puts back the
// signal's default action and raises the signal again, so the program ends
// as the signal asked.
//
// While files are watched, SIGXFSZ is ignored: a write past the file-size
// limit (ulimit -f) then fails with EFBIG like any full disk, and the
// command's own clean-up removes what it left, where the signal's default
// action would end the program on the spot and leave the file behind.
#include "platform/run_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/file_system.h"

namespace tavzip {

namespace {

std::string ReasonOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS: return "Access is denied.";
        case ENOENT:
        case ENOTDIR: return "The system cannot find the path specified.";
        default: return std::strerror(error);
    }
}

constexpr size_t kSlotPathSize = 4096;
struct TSlot {
    std::atomic<bool> used{false};
    char path[kSlotPathSize];
};
TSlot slots[kMaxUnfinishedFiles];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction previous[kSignalCount];
bool installed[kSignalCount];
struct sigaction previousFileSize;
bool fileSizeIgnored = false;
int watchers = 0;

std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

extern "C" void RemoveUnfinishedFiles(int signalNumber) {
    const int savedErrno = errno;
    for (TSlot& slot : slots)
        if (slot.used.load(std::memory_order_acquire)) unlink(slot.path);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    errno = savedErrno;
    raise(signalNumber);  // delivered when the handler returns: the default action ends the program
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder, const std::string& fileName) {
    const std::string host = folder.empty() ? std::string() : HostPathOf(folder + fileName);
    if (host.empty()) {
        reason_ = "The system cannot find the path specified.";
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            reason_ = errno == ELOOP ? std::string("It is not a regular file.") : ReasonOf(errno);
            return;
        }
        struct stat held {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            reason_ = "It is not a regular file.";
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) {
                state_ = TState::lsBusy;
            } else {
                reason_ = ReasonOf(error);
            }
            return;
        }
        struct stat named {};
        if (lstat(host.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            hostPath_ = host;
            handle_ = fd;
            state_ = TState::lsHeld;
            removeOnInterrupt_ = std::make_unique<TRemoveOnInterrupt>(folder + fileName);
            return;
        }
        close(fd);  // the holder before removed this one: take the new name
    }
    reason_ = "The lock file keeps changing.";
}

TFolderLock::~TFolderLock() {
    if (state_ != TState::lsHeld) return;
    removeOnInterrupt_.reset();
    unlink(hostPath_.c_str());  // still locked: no other run holds this file
    close(static_cast<int>(handle_));
}

TRemoveOnInterrupt::TRemoveOnInterrupt(const std::string& path) {
    const std::string host = HostPathOf(path);
    if (host.empty() || host.size() >= kSlotPathSize) return;
    std::lock_guard<std::mutex> lock(TableMutex());
    for (int i = 0; i < kMaxUnfinishedFiles; ++i) {
        if (slots[i].used.load(std::memory_order_relaxed)) continue;
        std::memcpy(slots[i].path, host.c_str(), host.size() + 1);
        slots[i].used.store(true, std::memory_order_release);
        slot_ = i;
        break;
    }
    if (slot_ < 0 || watchers++ > 0) return;
    for (int s = 0; s < kSignalCount; ++s) {
        installed[s] = false;
        if (sigaction(kSignals[s], nullptr, &previous[s]) != 0) continue;
        if (!(previous[s].sa_flags & SA_SIGINFO) && previous[s].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveUnfinishedFiles;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) sigaddset(&action.sa_mask, other);
        installed[s] = sigaction(kSignals[s], &action, nullptr) == 0;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    fileSizeIgnored = sigaction(SIGXFSZ, &ignore, &previousFileSize) == 0;
}

TRemoveOnInterrupt::~TRemoveOnInterrupt() {
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> lock(TableMutex());
    slots[slot_].used.store(false, std::memory_order_release);
    if (--watchers > 0) return;
    for (int s = 0; s < kSignalCount; ++s)
        if (installed[s]) sigaction(kSignals[s], &previous[s], nullptr);
    if (fileSizeIgnored) sigaction(SIGXFSZ, &previousFileSize, nullptr);
}

}  // namespace tavzip
