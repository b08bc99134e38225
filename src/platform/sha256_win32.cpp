/*
 * Computes the SHA-256 digest through CNG: it opens the provider, makes a hash object, feeds in
 * the whole string and finishes into the 32-byte array. The guards close the hash before the
 * provider, in the reverse of creation, both on return and on each throw. Any failing status
 * raises the same EPlatformError.
 */
#include "platform/sha256.h"

#include "platform/platform_error.h"
#include "platform/scope_guard.h"
#include "platform/windows_api.h"

#include <bcrypt.h>

namespace tavzip {

std::array<uint8_t, 32> Sha256(const std::string& data) {
    std::array<uint8_t, 32> digest{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        throw EPlatformError("The system offers no SHA-256.");
    TScopeGuard closeAlgorithm([algorithm] { BCryptCloseAlgorithmProvider(algorithm, 0); });
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0)
        throw EPlatformError("The system offers no SHA-256.");
    // Set up only after BCryptCreateHash succeeds, so a failed create never destroys a null hash.
    TScopeGuard destroyHash([hash] { BCryptDestroyHash(hash); });
    if (BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), static_cast<ULONG>(data.size()),
                       0) != 0 ||
        BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0)
        throw EPlatformError("The system offers no SHA-256.");
    return digest;
}

}  // namespace tavzip
