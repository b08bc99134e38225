/*
 * Fills the buffer from the system-preferred generator in one call; count is narrowed to ULONG.
 */
#include "platform/random_bytes.h"

#include "platform/platform_error.h"
#include "platform/windows_api.h"

#include <bcrypt.h>

namespace tavzip {

void RandomBytes(void* buffer, size_t count) {
    if (BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw EPlatformError("The system has no random numbers to give.");
}

}  // namespace tavzip
