// Round-trips arbitrary input through Deflate and zlib's inflate. The first
// two bytes choose the settings: option letter, block modes, lazy matching,
// window size, checksum kind and whether the source hands out short reads.
// Any crash, out-of-bounds access, output zlib rejects, output that differs
// from the input, or wrong checksum is a finding. The input is compressed
// on one core and, in small segments chosen by the third byte, on two; any
// difference between the two outputs is a finding too.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "deflate/deflate.h"
#include "deflate/segment_parse.h"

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

// Compresses with the given settings and segment layout.
std::vector<uint8_t> Compress(const tavzip::TAbDeflateHelper& settings, const uint8_t* data, size_t size,
                              int32_t piece, int32_t segmentSize, int32_t joinSpan, uint32_t& checksum) {
    tavzip::TAbDfSegmentLayoutScope layout(segmentSize, joinSpan);
    tavzip::TAbDeflateHelper helper;
    helper.Assign(settings);
    TPieceStream source(piece);
    if (size > 0) source.WriteBuffer(data, static_cast<int32_t>(size));
    source.SetPosition(0);
    tavzip::TMemoryStream dest;
    checksum = tavzip::Deflate(source, dest, &helper);
    return dest.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t a = data[0];
    const uint8_t b = data[1];
    const uint8_t c = data[2];
    data += 3;
    size -= 3;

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

    uint32_t checksum = 0;
    const std::vector<uint8_t> deflated = Compress(helper, data, size, piece, -1, 0, checksum);
    uint32_t twoCoreChecksum = 0;
    const std::vector<uint8_t> twoCores =
        Compress(helper, data, size, piece, 512 + (c & 0x1F) * 256, (c >> 5) * 256, twoCoreChecksum);
    if (twoCores != deflated || twoCoreChecksum != checksum) std::abort();

    const uLong expected = (options & tavzip::OptAdler32)
                               ? adler32(1L, data, static_cast<uInt>(size))
                               : crc32(0L, data, static_cast<uInt>(size));
    if (checksum != static_cast<uint32_t>(expected)) std::abort();

    std::vector<uint8_t> out(size + 1);
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) std::abort();
    zs.next_in = const_cast<Bytef*>(deflated.data());
    zs.avail_in = static_cast<uInt>(deflated.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.avail_in == 0 && zs.total_out == size &&
                    (size == 0 || std::memcmp(out.data(), data, size) == 0);
    inflateEnd(&zs);
    if (!ok) std::abort();
    return 0;
}
