// The match loop with one-step lazy matching, and the stored-only mode
// (design notes in match_loop.h).
#include "deflate/match_loop.h"

#include <vector>

#include "deflate/block_writer.h"
#include "deflate/checksums.h"
#include "deflate/input_window.h"
#include "deflate/lazy_step.h"
#include "deflate/lz_stream.h"
#include "deflate/out_bit_stream.h"
#include "deflate/segment_parse.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// Represented bytes at which the text check looks at the block.
constexpr int32_t kTextCheckPoint = 1024;

// FixedOnly writes a fixed-code block; the other two modes both go to EncodeBlock and are told
// apart only by the flag passed to it.
void WriteBlock(TAbDfBlockMode mode, bool final, bool deflate64, TAbDfLZStream& lz,
                TAbDfOutBitStream& bits) {
    if (mode == TAbDfBlockMode::FixedOnly) WriteStaticBlock(final, deflate64, lz, bits);
    else EncodeBlock(final, deflate64, mode == TAbDfBlockMode::Cheapest, lz, bits);
}

}  // namespace

uint32_t DeflateStaticDynamic(TStream& source, TStream& dest, TAbDeflateHelper& helper,
                              TAbDfBlockMode mode) {
    const bool deflate64 = (helper.Options() & OptDeflate64) != 0;
    // CRC-32 is used unless the Adler-32 option is set, and the same choice is passed to the
    // window and to the segment parse.
    const bool useCrc32 = (helper.Options() & OptAdler32) == 0;
    TAbDfInputWindow window(&source, helper.SourceSize, helper.SlidingWindowSize,
                            helper.MaxChainLength(), deflate64, useCrc32);
    window.SetProgressHandler(helper.ProgressHandler);
    TAbDfOutBitStream bits(&dest);
    TAbDfLZStream lz(&window, deflate64);

    // These are local copies for the loop; the text check refreshes them when it doubles the
    // helper's values.
    int32_t sufficientLength = helper.SufficientLength();
    int32_t lazyMatchLimit = helper.LazyMatchLimit();

    TAbDfPending pending;
    bool full = false;
    bool textCheckArmed = true;
    const bool twoCores = SegmentParseWanted();
    // LazyMatchTurn hands its tokens to this sink. Each put stores the full flag, which is read at
    // the top of the next turn.
    struct {
        TAbDfLZStream& lz;
        bool& full;
        void Literal(uint8_t literal, bool) { full = lz.PutLiteral(literal); }
        void Match(int32_t length, int32_t distance) { full = lz.PutLengthDistance(length, distance); }
    } sink{lz, full};

    // The loop runs while three bytes lie ahead, the length of the shortest match.
    while (window.LookAheadCount() == 3) {
        // The check fires on a turn when the block stands for exactly kTextCheckPoint bytes, then
        // disarms for good.
        if (textCheckArmed && lz.StoredByteCount() == kTextCheckPoint) {
            // Only literal zero bytes are counted. Doubling turns, for example, a sufficient
            // length of 32 into 64.
            if (helper.OptionLetter() == 'n' && lz.LitLenCounts()[0] == 0) {
                helper.SetSufficientLength(helper.SufficientLength() * 2);
                helper.SetLazyMatchLimit(helper.LazyMatchLimit() * 2);
                helper.SetMaxChainLength(helper.MaxChainLength() * 2);
                // The window was built with the old chain limit, so it is given the new one.
                window.SetChainLimit(helper.MaxChainLength());
                sufficientLength = helper.SufficientLength();
                lazyMatchLimit = helper.LazyMatchLimit();
            }
            textCheckArmed = false;
        }
        if (full) {
            WriteBlock(mode, false, deflate64, lz, bits);
            // A pending match stands one byte behind the current position.
            lz.Clear(pending.pending ? window.StreamPosition() - 1 : window.StreamPosition());
            full = false;
        }
        // Once the text check can change nothing more, the rest of the
        // source is parsed on two cores, with the same tokens.
        if (twoCores && (!textCheckArmed || helper.OptionLetter() != 'n')) {
            // The settings carry the values as they stand now, doubled or not.
            const TAbDfLoopSettings settings{helper.SlidingWindowSize, window.ChainLimit(), sufficientLength,
                                             lazyMatchLimit, deflate64, useCrc32};
            const uint32_t checksum = ParseRestInSegments(
                source, window, lz, settings, pending, helper.ProgressHandler, helper.SourceSize,
                [&](bool final) { WriteBlock(mode, final, deflate64, lz, bits); });
            // Blocks from the segment parse go out through the callback; Close then flushes the
            // last partial byte.
            bits.Close();
            return checksum;
        }
        LazyMatchTurn(window, sufficientLength, lazyMatchLimit, pending, sink);
    }

    // Fewer than three bytes are left; they join the final block.
    const int32_t left = window.LookAheadCount();
    // A held-back match goes in as it stands; otherwise each remaining byte becomes a literal.
    // Full flags are ignored here, because this block is written as the final one and the buffer
    // keeps room past the full mark.
    if (pending.pending) {
        Assert(pending.length == 3, "DeflateStaticDynamic: previous match should be length 3");
        lz.PutLengthDistance(pending.length, pending.distance);
    } else {
        for (int32_t i = 0; i < left; ++i) lz.PutLiteral(window.TakeByte());
    }
    WriteBlock(mode, true, deflate64, lz, bits);
    const uint32_t checksum = window.FinalChecksum();
    bits.Close();
    return checksum;
}

uint32_t StoreOnlyDeflate(TStream& source, TStream& dest, const TAbDeflateHelper& helper) {
    const bool useCrc32 = (helper.Options() & OptAdler32) == 0;
    uint32_t checksum = useCrc32 ? Crc32Start : Adler32Start;
    // A size of 0 or less means the rest of the stream from its current position.
    int64_t remaining = helper.SourceSize > 0 ? helper.SourceSize : source.Size() - source.Position();
    int64_t done = 0;
    std::vector<uint8_t> piece(65535);
    // A do loop, so an empty source still yields one final stored block of length 0.
    do {
        // A stored block's length field has 16 bits, so a block holds at most 65535 bytes.
        const int32_t n = static_cast<int32_t>(remaining < 65535 ? remaining : 65535);
        // A source that ends before the expected size is a read error, not a
        // shorter archive member with a missing final block.
        ReadFully(source, piece.data(), n);
        done += n;
        remaining -= n;
        // Progress is reported only when the expected size is known.
        if (helper.ProgressHandler && helper.SourceSize > 0)
            helper.ProgressHandler(RoundedPercent(done, helper.SourceSize));
        checksum = useCrc32 ? UpdateCrc32(checksum, piece.data(), static_cast<size_t>(n))
                            : UpdateAdler32(checksum, piece.data(), static_cast<size_t>(n));
        // The first byte holds the final bit, block type 00 and padding. LEN and its one's
        // complement NLEN follow, low byte first, so n = 5 gives 05 00 FA FF.
        const uint8_t header[5] = {static_cast<uint8_t>(remaining == 0 ? 1 : 0),
                                   static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                   static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
        dest.WriteBuffer(header, 5);
        dest.WriteBuffer(piece.data(), n);
    } while (remaining > 0);
    // CRC-32 ends with its bits inverted; Adler-32 is returned as it stands.
    return useCrc32 ? ~checksum : checksum;
}

}  // namespace tavzip
