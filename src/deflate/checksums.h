// CRC-32 (as used by the zip format) and Adler-32 (RFC 1950).
//
// Both functions take and return the running value, so data can be fed in
// pieces. CRC-32: reflected polynomial 0xEDB88320; start with 0xFFFFFFFF and
// complement the final running value (Crc32 does both). Adler-32: start
// with 1; the running value is the result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavzip {

constexpr uint32_t Crc32Start = 0xFFFFFFFFu;
constexpr uint32_t Adler32Start = 1u;

// Running CRC-32 update (no complement on entry or exit).
uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count);
// Running Adler-32 update.
uint32_t UpdateAdler32(uint32_t adler, const void* buffer, size_t count);

// Complete CRC-32 of one buffer: "abc" gives 0x352441C2.
inline uint32_t Crc32(const void* buffer, size_t count) {
    return ~UpdateCrc32(Crc32Start, buffer, count);
}

}  // namespace tavzip
