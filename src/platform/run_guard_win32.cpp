// Run guards on Windows: a lock file opened without sharing, and a console
// control handler that deletes the watched names.
//
// The lock file is opened with no sharing and deleted when its handle
// closes, so a second run's open fails with a sharing violation for as long
// as the first run lives, and the file goes with the first run.
//
// The control handler runs on a thread of its own that the system starts;
// it deletes the watched names (the program's own handles share deletion,
// so the name goes when the last of them closes as the process ends) and
// then lets the next handler, in the end the system's, end the program.
#include "platform/run_guard.h"

#include <atomic>
#include <mutex>

#include "platform/file_system.h"
#include "platform/windows_api.h"

namespace tavzip {

namespace {

constexpr size_t kSlotPathSize = 4096;
struct TSlot {
    std::atomic<bool> used{false};
    wchar_t path[kSlotPathSize];
};
TSlot slots[kMaxUnfinishedFiles];
int watchers = 0;

std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

BOOL WINAPI RemoveUnfinishedFiles(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            for (TSlot& slot : slots)
                if (slot.used.load(std::memory_order_acquire)) DeleteFileW(slot.path);
            break;
        default: break;
    }
    return FALSE;  // the next handler (the system's: end the process) runs
}

std::string ReasonOf(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the path specified.";
        default: return SystemErrorText(error);
    }
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder, const std::string& fileName) {
    const std::string host = folder.empty() ? std::string() : HostPathOf(folder + fileName);
    if (host.empty()) {
        reason_ = "The system cannot find the path specified.";
        return;
    }
    HANDLE handle = CreateFileW(WideOf(host).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            state_ = TState::lsBusy;
        } else {
            reason_ = ReasonOf(error);
        }
        return;
    }
    hostPath_ = host;
    handle_ = reinterpret_cast<intptr_t>(handle);
    state_ = TState::lsHeld;
}

TFolderLock::~TFolderLock() {
    if (state_ == TState::lsHeld) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

TRemoveOnInterrupt::TRemoveOnInterrupt(const std::string& path) {
    const std::wstring host = WideOf(HostPathOf(path));
    if (host.empty() || host.size() >= kSlotPathSize) return;
    std::lock_guard<std::mutex> lock(TableMutex());
    for (int i = 0; i < kMaxUnfinishedFiles; ++i) {
        if (slots[i].used.load(std::memory_order_relaxed)) continue;
        wmemcpy(slots[i].path, host.c_str(), host.size() + 1);
        slots[i].used.store(true, std::memory_order_release);
        slot_ = i;
        break;
    }
    if (slot_ >= 0 && watchers++ == 0) SetConsoleCtrlHandler(RemoveUnfinishedFiles, TRUE);
}

TRemoveOnInterrupt::~TRemoveOnInterrupt() {
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> lock(TableMutex());
    slots[slot_].used.store(false, std::memory_order_release);
    if (--watchers == 0) SetConsoleCtrlHandler(RemoveUnfinishedFiles, FALSE);
}

}  // namespace tavzip
