// CRC-32 and Adler-32.
//
// CRC-32 runs eight bytes a step through eight 256-entry tables ("slicing by
// eight"); table 0 is the classic byte-at-a-time table, table k advances a
// byte that stands k places further back. The result equals the byte-wise
// crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8). Adler-32 reduces both sums
// modulo 65521 after every 4096 bytes, well before 32-bit overflow.
//
// On x86-64 processors with the carry-less multiply instruction (checked
// once, at the first call), runs of 64 bytes or more are folded instead:
// four 128-bit lanes are carried forward 64 bytes a step by multiplying
// with x^(512+64) and x^512 modulo the polynomial, folded into one lane,
// reduced to 64 bits and then to 32 by Barrett reduction; the bytes after
// the last whole 16 go through the tables. The constants are those powers
// of x modulo the (bit-reflected) polynomial 0x1DB710641.
#include "deflate/checksums.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVZIP_CLMUL_CRC 1
#endif

namespace tavzip {
namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// The eight-byte step loads two words as the host lays them out and takes
// the first byte from the low bits of the first: only a little-endian host
// does that, and a build for any other stops here.
static_assert(std::endian::native == std::endian::little, "the CRC-32 step loads words little-endian");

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

#ifdef TAVZIP_CLMUL_CRC
#define TAVZIP_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

TAVZIP_CLMUL_TARGET inline __m128i Load128(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x carried forward by the distance k stands for, added to next.
TAVZIP_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folds count bytes (at least 64, a multiple of 16) into the running value.
TAVZIP_CLMUL_TARGET uint32_t FoldCrc32(uint32_t crc, const uint8_t* p, size_t count) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load128(p + 16);
    __m128i x3 = Load128(p + 32);
    __m128i x4 = Load128(p + 48);
    p += 64;
    count -= 64;
    while (count >= 64) {
        x1 = Fold(x1, k1k2, Load128(p));
        x2 = Fold(x2, k1k2, Load128(p + 16));
        x3 = Fold(x3, k1k2, Load128(p + 32));
        x4 = Fold(x4, k1k2, Load128(p + 48));
        p += 64;
        count -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (count >= 16) {
        x1 = Fold(x1, k3k4, Load128(p));
        p += 16;
        count -= 16;
    }
    // 128 bits to 64, then Barrett reduction to 32.
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2r);
    x2r = _mm_and_si128(x1, low32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x10);
    x2r = _mm_and_si128(x2r, low32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    const auto& t = kCrcTables;
#ifdef TAVZIP_CLMUL_CRC
    if (count >= 64 && HasCarrylessMultiply()) {
        const size_t folded = count & ~size_t{15};
        crc = FoldCrc32(crc, p, folded);
        p += folded;
        count -= folded;
    }
#endif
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
