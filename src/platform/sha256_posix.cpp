/*
 * Computes the SHA-256 digest of the string's bytes with one call to OpenSSL's SHA256.
 */
#include "platform/sha256.h"

#include <openssl/sha.h>

namespace tavzip {

std::array<uint8_t, 32> Sha256(const std::string& data) {
    std::array<uint8_t, 32> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return digest;
}

}  // namespace tavzip
