// Round-trips arbitrary input through Deflate and zlib's inflate. The first
// two bytes choose the settings: option letter, block modes, lazy matching,
// window size, checksum kind and whether the source hands out short reads.
// Any crash, out-of-bounds access, output zlib rejects, output that differs
// from the input, or wrong checksum is a finding.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "deflate/deflate.h"

namespace {

class TPieceStream : public tavzip::TMemoryStream {
public:
    explicit TPieceStream(int32_t piece) : piece_(piece) {}
    int32_t Read(void* buffer, int32_t count) override {
        return TMemoryStream::Read(buffer, count < piece_ ? count : piece_);
    }

private:
    int32_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t a = data[0];
    const uint8_t b = data[1];
    data += 2;
    size -= 2;

    static const char kLetters[] = {'0', '2', 'f', 'n', 's', 'x', 'n', 'n'};
    tavzip::TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption(kLetters[a & 7]);
    int32_t options = helper.Options();
    if (a & 0x08) options = (options & ~7) | (1 + (b & 7) % 7);   // some non-zero block mode
    if (a & 0x10) options &= ~tavzip::OptLazyMatching;
    if (a & 0x20) options |= tavzip::OptAdler32;
    helper.SetOptions(options);
    helper.SlidingWindowSize = 1 << (8 + ((b >> 3) & 7));  // 256 .. 32768
    const int32_t piece = (a & 0x40) ? 1 + (b >> 6) * 700 : 1 << 30;

    TPieceStream source(piece);
    if (size > 0) source.WriteBuffer(data, static_cast<int32_t>(size));
    source.SetPosition(0);
    tavzip::TMemoryStream dest;
    const uint32_t checksum = tavzip::Deflate(source, dest, &helper);

    const uLong expected = (options & tavzip::OptAdler32)
                               ? adler32(1L, data, static_cast<uInt>(size))
                               : crc32(0L, data, static_cast<uInt>(size));
    if (checksum != static_cast<uint32_t>(expected)) std::abort();

    std::vector<uint8_t> out(size + 1);
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) std::abort();
    zs.next_in = dest.Data().data();
    zs.avail_in = static_cast<uInt>(dest.Data().size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.avail_in == 0 && zs.total_out == size &&
                    (size == 0 || std::memcmp(out.data(), data, size) == 0);
    inflateEnd(&zs);
    if (!ok) std::abort();
    return 0;
}
