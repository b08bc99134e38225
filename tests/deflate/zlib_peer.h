// Test helpers shared by the deflate tests: zlib as the independent peer
// that inflates our output, and generators of test data.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace tavzip::testing {

using Bytes = std::vector<uint8_t>;

// Inflates a raw deflate stream with zlib; sets ok false on any error or
// when the data does not end exactly at the end of the final block.
inline Bytes ZlibInflate(const Bytes& compressed, bool& ok) {
    Bytes out;
    z_stream zs{};
    ok = inflateInit2(&zs, -15) == Z_OK;
    if (!ok) return out;
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    uint8_t chunk[65536];
    int rc;
    do {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    } while (rc == Z_OK);
    ok = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return out;
}

inline uint32_t ZlibCrc32(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

inline uint32_t ZlibAdler32(const Bytes& data) {
    return static_cast<uint32_t>(adler32(1L, data.data(), static_cast<uInt>(data.size())));
}

inline Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// English-like text: words drawn from a small vocabulary, with line breaks.
inline Bytes TextBytes(size_t n, uint32_t seed) {
    static const char* const kWords[] = {
        "the", "library", "catalogue", "of", "school", "books", "and", "authors", "record",
        "title", "subject", "series", "publisher", "copy", "loan", "reader", "shelf", "number",
        "edition", "year", "children", "history", "science", "a", "in", "for", "with", "is"};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < n) {
        text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        text += (rng() % 12 == 0) ? ".\r\n" : " ";
    }
    text.resize(n);
    return Bytes(text.begin(), text.end());
}

inline TMemoryStream StreamOf(const Bytes& data) {
    TMemoryStream s;
    if (!data.empty()) s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    s.SetPosition(0);
    return s;
}

}  // namespace tavzip::testing
