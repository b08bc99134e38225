// Shell open: posix_spawnp with an argument vector, then a bounded wait.
// Desktop openers normally return at once after handing the address to the
// browser, but some block until the browser window closes; the bounded wait
// keeps the caller's window responsive in that case, and the pids of
// openers still running are kept and reaped without blocking next time.

#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/clock.h"

extern char** environ;

namespace tavzip {

namespace {

std::mutex pendingMutex;
std::vector<pid_t> pendingOpeners;

void ReapFinishedOpeners() {
    std::lock_guard<std::mutex> lock(pendingMutex);
    for (size_t i = 0; i < pendingOpeners.size();) {
        int status = 0;
        if (waitpid(pendingOpeners[i], &status, WNOHANG) != 0) {
            pendingOpeners.erase(pendingOpeners.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

int MapSpawnError(int error) {
    switch (error) {
        case ENOENT: return kShellErrorNoAssociation;
        case EACCES:
        case EPERM: return kShellErrorAccessDenied;
        case ENOEXEC: return kShellErrorBadFormat;
        case ENOMEM:
        case EAGAIN: return kShellErrorOutOfMemory;
        default: return kShellErrorAccessDenied;
    }
}

int MapExitStatus(int status) {
    if (!WIFEXITED(status)) return kShellErrorAccessDenied;
    switch (WEXITSTATUS(status)) {
        case 0: return kShellOpenSucceeded;
        case 2: return kShellErrorFileNotFound;
        case 1:
        case 3: return kShellErrorNoAssociation;
        case 127: return kShellErrorNoAssociation;  // the opener's own helper is missing
        default: return kShellErrorAccessDenied;
    }
}

}  // namespace

int ShellOpenDocument(const std::string& document, const std::string& opener, int waitMilliseconds) {
    ReapFinishedOpeners();
    std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(document.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return MapSpawnError(error);

    constexpr int kPollMilliseconds = 20;
    for (int waited = 0;; waited += kPollMilliseconds) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return MapExitStatus(status);
        if (done < 0 && errno != EINTR) return kShellOpenSucceeded;  // reaped elsewhere; it did start
        if (waited >= waitMilliseconds) break;
        SleepMilliseconds(kPollMilliseconds);
    }
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingOpeners.push_back(pid);
    return kShellOpenSucceeded;
}

}  // namespace tavzip
