// A host read that fails, for tests of whole programs: preloaded
// (LD_PRELOAD), it makes read() of the one file whose path ends in
// $TAVZIP_FAIL_READ_OF return the bytes before offset
// $TAVZIP_FAIL_READ_AFTER and then fail with EIO, as a disk or a network
// share going away does. Every other read, and every read without the
// variables, goes to the host unchanged.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction HostRead() {
    static ReadFunction host = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return host;
}

// Whether fd is the file named by the variable.
bool IsTheFailingFile(int fd, const char* suffix) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    const size_t length = strlen(suffix);
    return static_cast<size_t>(n) >= length && strcmp(target + n - length, suffix) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    const char* suffix = getenv("TAVZIP_FAIL_READ_OF");
    const char* after = getenv("TAVZIP_FAIL_READ_AFTER");
    if (suffix != nullptr && after != nullptr && *suffix != '\0' && IsTheFailingFile(fd, suffix)) {
        const off_t limit = static_cast<off_t>(strtoll(after, nullptr, 10));
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= limit) {
            errno = EIO;
            return -1;
        }
        if (at + static_cast<off_t>(count) > limit) count = static_cast<size_t>(limit - at);
    }
    return HostRead()(fd, buffer, count);
}
