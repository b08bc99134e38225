// Guards of one run that writes next to the program or to a chosen folder:
// a lock that keeps two runs from working in one folder at once, and the
// removal of an unfinished file when the program is interrupted.
//
// TFolderLock holds a lock file in a folder for its lifetime. On Linux the
// file is held open with an advisory lock (flock) that the system lets go
// when the process ends, however it ends; on Windows it is opened without
// sharing and deleted when its handle closes. Taking the lock never waits.
//
// TRemoveOnInterrupt names a file that must not outlive an interrupted
// program. While one is alive, SIGINT, SIGTERM and SIGHUP (on Windows the
// console's Ctrl-C, Ctrl-Break and close events and the session's logoff and
// shutdown) remove the named files before the program ends as the signal or
// event would have ended it. The host path is worked out when the guard is
// made, so the handler only removes a name it already holds. A signal the
// process ignores when the first guard is made stays ignored. On Linux the
// file-size limit's signal is ignored meanwhile, so a write past that limit
// fails as a full disk does and the command's clean-up runs. At most
// kMaxUnfinishedFiles names are watched at once; further guards watch nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavzip {

constexpr int kMaxUnfinishedFiles = 4;

class TRemoveOnInterrupt {
public:
    // Watches the file at a drive path (which need not exist yet).
    explicit TRemoveOnInterrupt(const std::string& path);
    ~TRemoveOnInterrupt();
    TRemoveOnInterrupt(const TRemoveOnInterrupt&) = delete;
    TRemoveOnInterrupt& operator=(const TRemoveOnInterrupt&) = delete;

    // Whether the file is watched (false when every slot is taken or the
    // path lies on no drive).
    bool Watching() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

class TFolderLock {
public:
    enum class TState { lsHeld, lsBusy, lsUnavailable };

    // Tries once to lock folder (a drive path ending in "\") through the lock
    // file fileName in it.
    TFolderLock(const std::string& folder, const std::string& fileName);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    TState State() const { return state_; }
    bool Held() const { return state_ == TState::lsHeld; }
    // lsUnavailable: why the lock file could not be made or locked (the
    // host's reason, "Access is denied." when the folder may not be written).
    const std::string& Reason() const { return reason_; }

private:
    TState state_ = TState::lsUnavailable;
    std::string reason_;
    std::string hostPath_;
    intptr_t handle_ = -1;  // descriptor or HANDLE
    // Where the lock file keeps its name after its holder ends (Linux), an
    // interrupt removes it with the other unfinished files.
    std::unique_ptr<TRemoveOnInterrupt> removeOnInterrupt_;
};

}  // namespace tavzip
