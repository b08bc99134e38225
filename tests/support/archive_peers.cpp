// Deterministic test data of the archive tests, the same on every host.
#include "support/archive_peers.h"

namespace tavzip::testing {

// Fills count bytes from a xorshift generator started from seed and keeps the top byte of each
// step, so the same seed gives the same bytes on every host.
std::string PseudoRandomBytes(size_t count, uint32_t seed) {
    std::string s(count, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// Appends words picked by a linear congruential step until count bytes are reached, then cuts off
// the overhang of the last word, giving repetitive text in contrast to PseudoRandomBytes.
std::string TextLikeBytes(size_t count, uint32_t seed) {
    static const char* const words[] = {"library ", "catalogue ", "author ", "title ", "school ",
                                        "record ",  "DBF ",       "entry ",  "\r\n",    "1984 "};
    std::string s;
    s.reserve(count);
    uint32_t x = seed * 2654435761u + 7;
    while (s.size() < count) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 10];
    }
    s.resize(count);
    return s;
}

}  // namespace tavzip::testing
