// SHA-256 (FIPS 180-4), for the code challenge of the sign-in: the digest
// of the verifier, sent in place of the verifier itself. The host's own
// implementation does the work: OpenSSL on Linux, CNG (BCrypt) on Windows,
// both already linked for TLS.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavzip {

std::array<uint8_t, 32> Sha256(const std::string& data);

}  // namespace tavzip
