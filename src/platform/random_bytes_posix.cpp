/*
 * Fills the buffer from getrandom, which may return fewer bytes than asked, so it loops; an EINTR
 * is retried.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/platform_error.h"

namespace tavzip {

void RandomBytes(void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = getrandom(out, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EPlatformError("The system has no random numbers to give.");
        }
        out += got;
        count -= static_cast<size_t>(got);
    }
}

}  // namespace tavzip
