// CRC-32 and Adler-32.
//
// CRC-32 runs eight bytes a step through eight 256-entry tables ("slicing by
// eight"); table 0 is the classic byte-at-a-time table, table k advances a
// byte that stands k places further back. The result equals the byte-wise
// crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8). Adler-32 reduces both sums
// modulo 65521 after every 4096 bytes, well before 32-bit overflow.
#include "deflate/checksums.h"

#include <array>
#include <cstring>

namespace tavzip {
namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        for (int k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    }
    return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

constexpr uint32_t kAdlerBase = 65521;
constexpr size_t kAdlerChunk = 4096;

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    const auto& t = kCrcTables;
    while (count >= 8) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;  // little-endian host: byte 0 in the low bits
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count-- > 0) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t UpdateAdler32(uint32_t adler, const void* buffer, size_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (count > 0) {
        size_t n = count < kAdlerChunk ? count : kAdlerChunk;
        count -= n;
        while (n-- > 0) {
            a += *p++;
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
    }
    return (b << 16) | a;
}

}  // namespace tavzip
