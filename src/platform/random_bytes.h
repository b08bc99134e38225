// Random bytes from the host's cryptographic generator, for values an
// attacker must not guess (the sign-in's verifier and state).
#pragma once

#include <cstddef>

namespace tavzip {

// Fills buffer with count random bytes; raises EPlatformError when the host
// has none to give.
void RandomBytes(void* buffer, size_t count);

}  // namespace tavzip
