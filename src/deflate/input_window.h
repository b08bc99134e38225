// The input window: buffered source, hash chains and the longest-match search.
//
// The buffer holds W + 65536 + M bytes (W the window size, M the longest
// match: 258, or 65536 with Deflate64) plus two spare bytes, and eight more
// so that word loads near the end stay inside it. Matches are
// searched for the current position among the positions of the last W
// bytes (the window). When the window start has gone 65536 bytes into the
// buffer, the bytes from the window start on slide down to the buffer start
// and the freed space is refilled from the source; so data moves, and the
// hash heads are rebased, once per 64 KiB, and at least M bytes of
// look-ahead are in the buffer whenever the input has them.
//
// Every position is entered once, in order, into a 14-bit hash of its
// three bytes, h = ((h << 5) ^ byte[p + 2]) & 0x3FFF, updated incrementally.
// heads[h] holds the latest position with hash h and the chain entry at
// slot (offset mod W) the links of the position at that source offset to
// the earlier positions with the same hash. Hashing a position near the end
// of the buffered data reads whatever byte the buffer holds two places on
// (the spare bytes keep that read in bounds); it only changes which
// candidates are looked at, never a match, since candidates are compared
// byte by byte.
//
// Each chain entry keeps the next four links of the chain, not only the
// first: the previous position with the same hash and the three before
// that, copied from the previous position's entry when the position is
// entered. Links never change while their positions are inside the window,
// so the search walks the chain four candidates per dependent load (the
// walk is bound by memory latency), and fetches the entry of the fourth
// before it examines the four. A link is kept as the distance back from
// the entry's own position in 16 bits; a link W or more back can never
// reach into a later window and is kept as none. So the chain table needs
// no rebasing when the buffer slides, and a slot takes 8 bytes. For a
// window of at most 32 KiB (narrow links) none is W itself: a link plus a
// distance below W stays below 64 Ki, so the four links of a new entry are
// made in one 64-bit word, 16 bits a lane, and a none link leads before the
// window, where the walk ends anyway. The lanes after an entry's first none
// mean nothing (a none plus a none wraps) and are never read: a walk ends
// at the first none, so it cannot take the fourth candidate of an entry
// being in the window for the other three being there. The 64 KiB window
// of Deflate64 (wide links) keeps none as 0 and makes the links one by
// one. (A window above 64 KiB, which no deflate format allows, would see
// its chains end at 64 KiB.) A search also fetches ahead the next
// position's head and its entry, which the next search or the entering
// after a match reads first.
//
// The search follows the chain for at most the chain limit candidates (a
// quarter of it when the pending match already reaches the sufficient
// length), skips a candidate unless its first four bytes and the four
// bytes ending at the current best length agree (only the first three
// while there is no match yet), compares the rest eight bytes at a time,
// and stops at the sufficient length. Words are loaded as a little-endian
// host lays them out (a build for another host stops at compile time). The
// checksum of every byte is taken as it is read from the source, unless
// the window only searches a copy of data whose checksum is taken
// elsewhere.
//
// Since every position is entered and the search never looks before the
// window start, the candidates seen at a position depend only on the W
// bytes before it and the bytes after it: a window that starts W bytes
// before a position and enters those bytes (Prime) searches exactly as one
// that has run from the start of the source.
//
// A window can also search bytes held elsewhere, all at once (Search): a
// caller that already has a stretch of the source in memory hands it over
// with TailRoom readable bytes after it, and the window neither copies,
// slides nor reads. The window keeps its tables for the next stretch:
// each Search empties the heads and starts at offset 0. The chains keep
// the links of the stretch before, which no walk reaches again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "deflate/deflate_helper.h"
#include "platform/stream.h"

namespace tavzip {

// Reads exactly count bytes, asking again after short reads; when the
// source ends first, its own ReadBuffer raises the read error.
void ReadFully(TStream& source, void* buffer, int32_t count);

// n * 100 / total rounded to the nearest integer, halves to even; total > 0.
int RoundedPercent(int64_t n, int64_t total);

class TAbDfInputWindow {
public:
    // Reads the first piece of the source. sourceSize is for progress
    // percentages only; windowSize is a power of two.
    TAbDfInputWindow(TStream* source, int32_t sourceSize, int32_t windowSize, int32_t chainLimit,
                     bool deflate64, bool useCrc32, bool takeChecksum = true);
    // A window that searches bytes held elsewhere (see Search); it has no
    // source, takes no checksum and reports no progress.
    TAbDfInputWindow(int32_t windowSize, int32_t chainLimit, bool deflate64);
    TAbDfInputWindow(const TAbDfInputWindow&) = delete;
    TAbDfInputWindow& operator=(const TAbDfInputWindow&) = delete;

    void SetProgressHandler(TAbProgressHandler handler) { progressHandler_ = std::move(handler); }
    void SetChainLimit(int32_t chainLimit) { chainLimit_ = chainLimit; }
    int32_t ChainLimit() const { return chainLimit_; }

    // Readable bytes that Search needs after the data it is given.
    static constexpr int32_t TailRoom = 10;
    // Starts over on data[0, size), whose first byte stands at source
    // offset offset, with empty tables, at data[0]; data stays where it is
    // until the next Search. A window with a source can be turned to other
    // bytes once its own are searched no more: its buffer keeps the bytes
    // it had, and ReadSource still reads the source.
    void Search(const uint8_t* data, int32_t size, int64_t offset);

    // Enters the current position into the hash and looks for a match
    // longer than pendingLength (0: none) and at least 3 long. Returns
    // whether one was found; length and distance are set only then, and
    // literal (the byte at the current position) always.
    bool SeekMatch(int32_t sufficientLength, int32_t pendingLength, int32_t& length,
                   int32_t& distance, uint8_t& literal);
    // Moves past the current position (already entered by SeekMatch).
    void StepOne() {
        ++current_;
        Moved(1);
    }
    // Enters count positions from the current one and moves past them, with
    // no progress counted; count at most the window size.
    void Prime(int32_t count);
    // Moves past count positions, entering hashCount of them: all, or all
    // but the first (hashCount = count - 1) when SeekMatch entered it.
    void Advance(int32_t count, int32_t hashCount);
    // Returns the current byte and moves past it, with no hashing, window
    // bookkeeping or progress (for the last one or two bytes).
    uint8_t TakeByte() { return bytes_[static_cast<size_t>(current_++)]; }
    // min(3, bytes between the current position and the look-ahead end).
    int32_t LookAheadCount() const {
        const int32_t n = lookAheadEnd_ - current_;
        return n < 3 ? n : 3;
    }
    uint32_t FinalChecksum() const { return useCrc32_ ? ~checksum_ : checksum_; }
    // The source offset of the current position.
    int64_t StreamPosition() const { return bufferOffset_ + current_; }
    // The buffered source bytes: from BufferStart() (at most W before the
    // current position) to BufferEnd(), where the source now stands.
    int64_t BufferStart() const { return bufferOffset_; }
    int64_t BufferEnd() const { return bufferOffset_ + lookAheadEnd_; }
    const uint8_t* BufferedBytes() const { return bytes_; }
    // The checksum of the bytes read so far, before its final complement.
    uint32_t RunningChecksum() const { return checksum_; }
    // Positions moved past so far (what progress counts).
    int64_t Processed() const { return processed_; }
    // Reads count bytes at a source offset and puts the source back.
    void ReadSource(void* buffer, int32_t count, int64_t offset);

private:
    static constexpr int32_t kHashSize = 16384;
    static constexpr int32_t kHashMask = kHashSize - 1;
    static constexpr int32_t kSlideSpace = 65536;
    static constexpr int32_t kNone = -1;

    // Bookkeeping after the current position moved by count.
    void Moved(int32_t count) {
        processed_ += count;
        if ((processed_ & 4095) == 0 && progressHandler_) ReportProgress();
        if (current_ >= slideAt_) Slide();
    }
    void ReportProgress();
    // Steps of SeekMatch, inlined into it by force (input_window.cpp).
    struct TChainTable;
    TChainTable Chains() const;
    int32_t EnterCurrent(const TChainTable& table, const uint8_t* here, int32_t c, uint64_t& links);
    // The entry of a position entered d back from the previous position
    // with the same hash (kFar: none), whose entry is from.
    uint64_t LinksAfter(uint32_t d, uint64_t from) const;
    // Enters the last hashCount of the next count positions and moves past them.
    void EnterPositions(int32_t count, int32_t hashCount);
    void ClearTables();
    void Slide();
    void ReadMore();

    TStream* source_;
    int32_t windowSize_;
    int64_t windowMask_;
    bool narrowLinks_;    // see the chain table
    uint32_t linkLimit_;  // links this far back or further are kept as none
    int linkShift_;       // log2 of linkLimit_
    int32_t maxMatch_;
    int32_t chainLimit_;
    bool useCrc32_;
    bool takeChecksum_;
    uint32_t checksum_;
    bool moreInput_ = true;

    std::vector<uint8_t> buffer_;  // bufferEnd_ + 2 spare bytes + padding (own bytes only)
    const uint8_t* bytes_ = nullptr;  // buffer_'s bytes, or the bytes given to Search
    int32_t bufferEnd_;
    int32_t slideAt_;  // a current position here or later slides
    int32_t current_ = 0;
    int32_t lookAheadEnd_ = 0;
    int64_t bufferOffset_;  // source offset of buffer_[0]

    std::unique_ptr<int32_t[]> heads_;
    // kLinks entries per window slot: the distances back to the previous
    // kLinks positions with the same hash (0: none).
    static constexpr int32_t kLinks = 4;
    std::unique_ptr<uint16_t[]> chains_;
    int32_t hash_ = 0;

    TAbProgressHandler progressHandler_;
    int32_t sourceSize_;
    int64_t processed_ = 0;
};

}  // namespace tavzip
