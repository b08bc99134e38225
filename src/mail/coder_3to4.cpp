/*
 * Encodes bytes as base64 with the coder's own CodingTable and FillChar, without line breaks.
 * EncodeInto does the work. EncodeBytes sizes a string by EncodedSize and cuts it to what was
 * written. Encode first reads the stream into a buffer.
 */
#include "mail/coder_3to4.h"

#include <algorithm>
#include <vector>

#include "mail/errors.h"

namespace tavzip {

size_t TIdEncoder3to4::EncodeInto(const void* bytes, size_t count, char* out) const {
    const auto* in = static_cast<const uint8_t*>(bytes);
    const char* table = CodingTable.data();
    char* next = out;
    size_t i = 0;
    // Each full group of three bytes gives four table characters, highest six bits first. "Man"
    // (0x4D 0x61 0x6E) makes group 0x4D616E, which gives "TWFu" with the standard alphabet.
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        next[0] = table[(group >> 18) & 63];
        next[1] = table[(group >> 12) & 63];
        next[2] = table[(group >> 6) & 63];
        next[3] = table[group & 63];
        next += 4;
    }
    const size_t rest = count - i;
    if (rest > 0) {
        // A missing second byte counts as zero, so "M" gives "TQ==" and "Ma" gives "TWE=".
        const uint32_t group = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
        next[0] = table[(group >> 18) & 63];
        next[1] = table[(group >> 12) & 63];
        next[2] = rest == 2 ? table[(group >> 6) & 63] : FillChar;
        next[3] = FillChar;
        next += 4;
    }
    return static_cast<size_t>(next - out);
}

std::string TIdEncoder3to4::EncodeBytes(const void* bytes, size_t count) const {
    std::string out(EncodedSize(count), '\0');
    out.resize(EncodeInto(bytes, count, out.data()));
    return out;
}

std::string TIdEncoder3to4::Encode(TStream& source, int64_t count) {
    if (count >= 0 && count % 3 != 0) throw EIdException("Uneven size in Encode.");
    const int64_t left = source.Size() - source.Position();
    const int64_t take = count < 0 ? left : std::min(count, left);
    if (take <= 0) return std::string();
    std::vector<uint8_t> buffer(static_cast<size_t>(take));
    const int32_t got = source.Read(buffer.data(), static_cast<int32_t>(take));
    // A read that gives nothing or fails encodes zero bytes, so the result is "".
    return EncodeBytes(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

std::string EncodeBase64(const std::string& text) {
    return TIdEncoderMIME().EncodeBytes(text.data(), text.size());
}

}  // namespace tavzip
