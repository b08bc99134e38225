// Input window: buffered source, slide and refill, incremental 14-bit hash
// with chains, and the bounded longest-match search (design notes in
// input_window.h).
#include "deflate/input_window.h"

#include <bit>
#include <cstring>

#include "deflate/checksums.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

constexpr size_t kSpareBytes = 2;
// Room past the spare bytes so that word loads near the end stay inside
// the allocation; the match length never counts them.
constexpr size_t kPadding = 8;

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Number of equal bytes of a and b from the start, up to limit; the first
// two are known to be equal.
inline int32_t CountEqual(const uint8_t* a, const uint8_t* b, int32_t limit) {
    int32_t n = 2;
    while (n + 8 <= limit) {
        const uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff != 0) return n + (std::countr_zero(diff) >> 3);  // little-endian host
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Checked before anything is sized by it.
int32_t CheckedWindowSize(int32_t windowSize) {
    Assert(windowSize > 0 && (windowSize & (windowSize - 1)) == 0,
           "TAbDfInputWindow.Create: the window size must be a power of two");
    return windowSize;
}

}  // namespace

void ReadFully(TStream& source, void* buffer, int32_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int32_t n = source.Read(p, count);
        if (n <= 0) {
            source.ReadBuffer(p, count);
            return;
        }
        p += n;
        count -= n;
    }
}

int RoundedPercent(int64_t n, int64_t total) {
    const int64_t scaled = n * 100;
    int64_t q = scaled / total;
    const int64_t twiceRest = 2 * (scaled % total);
    if (twiceRest > total || (twiceRest == total && (q & 1) != 0)) ++q;
    return static_cast<int>(q);
}

TAbDfInputWindow::TAbDfInputWindow(TStream* source, int32_t sourceSize, int32_t windowSize,
                                   int32_t chainLimit, bool deflate64, bool useCrc32, bool takeChecksum)
    : source_(source),
      windowSize_(CheckedWindowSize(windowSize)),
      windowMask_(windowSize - 1),
      maxMatch_(deflate64 ? 65536 : 258),
      chainLimit_(chainLimit),
      useCrc32_(useCrc32),
      takeChecksum_(takeChecksum),
      checksum_(useCrc32 ? Crc32Start : Adler32Start),
      bufferEnd_(windowSize + kSlideSpace + (deflate64 ? 65536 : 258)),
      heads_(new int32_t[kHashSize]),
      chains_(new int32_t[2 * static_cast<size_t>(windowSize)]),
      sourceSize_(sourceSize) {
    buffer_.assign(static_cast<size_t>(bufferEnd_) + kSpareBytes + kPadding, 0);
    for (int32_t i = 0; i < kHashSize; ++i) heads_[static_cast<size_t>(i)] = kNone;
    for (int32_t i = 0; i < 2 * windowSize_; ++i) chains_[static_cast<size_t>(i)] = kNone;
    // Offsets count from the start of the source, where a caller that allows
    // stored blocks has put it; reading from elsewhere stays consistent.
    bufferOffset_ = source_->Position();
    ReadMore();
    if (lookAheadEnd_ >= 2) hash_ = ((buffer_[0] << 5) ^ buffer_[1]) & kHashMask;
}

void TAbDfInputWindow::ReadMore() {
    // One read normally fills the free space; a stream that returns less
    // is asked again until it is full or the source has ended.
    while (moreInput_ && lookAheadEnd_ < bufferEnd_) {
        uint8_t* to = buffer_.data() + lookAheadEnd_;
        const int32_t n = source_->Read(to, bufferEnd_ - lookAheadEnd_);
        if (n <= 0) {
            moreInput_ = false;
            break;
        }
        if (takeChecksum_)
            checksum_ = useCrc32_ ? UpdateCrc32(checksum_, to, static_cast<size_t>(n))
                                  : UpdateAdler32(checksum_, to, static_cast<size_t>(n));
        lookAheadEnd_ += n;
    }
}

void TAbDfInputWindow::Slide() {
    const int32_t d = current_ - windowSize_;  // the window start
    std::memmove(buffer_.data(), buffer_.data() + d, static_cast<size_t>(lookAheadEnd_ - d));
    current_ -= d;
    lookAheadEnd_ -= d;
    bufferOffset_ += d;
    // Positions before the new buffer start (including none) become none.
    // Eight entries a step (both table sizes are multiples of eight, the
    // window size being a power of two of at least 256), which compilers
    // turn into vector code.
    auto shift = [d](int32_t* table, int32_t size) {
        for (int32_t i = 0; i < size; i += 8) {
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t p = table[i + k] - d;
                table[i + k] = p < kNone ? kNone : p;  // kNone is -1: any p < 0 becomes none
            }
        }
    };
    shift(heads_.get(), kHashSize);
    shift(chains_.get(), 2 * windowSize_);
    ReadMore();
}

void TAbDfInputWindow::ReportProgress() {
    if (sourceSize_ <= 0) return;  // no size, no percentage
    progressHandler_(RoundedPercent(processed_, sourceSize_));
}

bool TAbDfInputWindow::SeekMatch(int32_t sufficientLength, int32_t pendingLength,
                                 int32_t& length, int32_t& distance, uint8_t& literal) {
    const int32_t c = current_;
    const uint8_t* const base = buffer_.data();
    const uint8_t* const here = base + c;
    int32_t* const chains = chains_.get();
    const uint32_t slotBase = static_cast<uint32_t>(bufferOffset_);
    const uint32_t slotMask = static_cast<uint32_t>(windowMask_);
    auto entry = [chains, slotBase, slotMask](int32_t p) {
        return chains + 2 * ((slotBase + static_cast<uint32_t>(p)) & slotMask);
    };
    hash_ = ((hash_ << 5) ^ here[2]) & kHashMask;
    int32_t a = heads_[static_cast<size_t>(hash_)];
    int32_t b = a >= 0 ? entry(a)[0] : kNone;  // read before c's entry is written
    int32_t* const own = entry(c);
    own[0] = a;
    own[1] = b;
    heads_[static_cast<size_t>(hash_)] = c;
    literal = here[0];

    int32_t maxLen = lookAheadEnd_ - c;
    if (maxLen > maxMatch_) maxLen = maxMatch_;
    if (sufficientLength > maxLen) sufficientLength = maxLen;
    if (pendingLength >= maxLen) return false;

    int32_t best = pendingLength > 0 ? pendingLength : 2;
    int32_t budget = best >= sufficientLength ? chainLimit_ / 4 : chainLimit_;
    const int32_t windowStart = c > windowSize_ ? c - windowSize_ : 0;
    // Candidates lie in [windowStart, c); one unsigned compare tests both
    // ends and also rejects none (-1).
    const uint32_t span = static_cast<uint32_t>(c - windowStart);
    const uint16_t head2 = Load16(here);
    uint16_t tail2 = Load16(here + best - 1);
    int32_t bestDistance = 0;

    // Examines one candidate; true when the search is over.
    auto examine = [&](int32_t q) {
        const uint8_t* cand = base + q;
        // The pair ending at the best length rejects more candidates than
        // the leading pair, so it is tested first; both must agree.
        if (Load16(cand + best - 1) == tail2 && Load16(cand) == head2) {
            const int32_t n = CountEqual(cand, here, maxLen);
            if (n > best) {
                best = n;
                bestDistance = c - q;
                if (best >= sufficientLength) return true;
                tail2 = Load16(here + best - 1);
            }
        }
        if (--budget == 0) return true;
        // A candidate exactly W back shares its chain slot with c, which
        // now links back to the first candidate: the rest of the chain
        // repeats candidates already seen, so nothing more can be found.
        return c - q == windowSize_;
    };
    // a is the next candidate, b the one after it; the links of b are
    // fetched before a and b are examined.
    while (budget > 0) {
        const int32_t* next = entry(b);
        const int32_t nextA = next[0];
        const int32_t nextB = next[1];
        if (static_cast<uint32_t>(a - windowStart) >= span || examine(a)) break;
        if (static_cast<uint32_t>(b - windowStart) >= span || examine(b)) break;
        a = nextA;
        b = nextB;
    }

    if (best >= 3 && best > pendingLength) {
        length = best;
        distance = bestDistance;
        return true;
    }
    return false;
}

void TAbDfInputWindow::Advance(int32_t count, int32_t hashCount) {
    Assert(count <= lookAheadEnd_ - current_,
           "TAbDfInputWindow.Advance: seem to be advancing into the unknown");
    Assert(hashCount == count || hashCount == count - 1,
           "TAbDfInputWindow.Advance: the parameters are plain wrong");
    EnterPositions(count, hashCount);
    Moved(count);
}

void TAbDfInputWindow::Prime(int32_t count) {
    Assert(count >= 0 && count <= windowSize_ && count <= lookAheadEnd_ - current_,
           "TAbDfInputWindow.Prime: more positions than the window holds");
    EnterPositions(count, count);
    if (current_ - windowSize_ >= kSlideSpace) Slide();
}

void TAbDfInputWindow::EnterPositions(int32_t count, int32_t hashCount) {
    const int32_t end = current_ + count;
    const uint8_t* const base = buffer_.data();
    int32_t* const heads = heads_.get();
    int32_t* const chains = chains_.get();
    const uint32_t slotBase = static_cast<uint32_t>(bufferOffset_);
    const uint32_t slotMask = static_cast<uint32_t>(windowMask_);
    int32_t h = hash_;
    for (int32_t p = end - hashCount; p < end; ++p) {
        h = ((h << 5) ^ base[p + 2]) & kHashMask;
        const int32_t a = heads[h];
        const int32_t b = a >= 0 ? chains[2 * ((slotBase + static_cast<uint32_t>(a)) & slotMask)] : kNone;
        int32_t* const own = chains + 2 * ((slotBase + static_cast<uint32_t>(p)) & slotMask);
        own[0] = a;
        own[1] = b;
        heads[h] = p;
    }
    hash_ = h;
    current_ = end;
}

void TAbDfInputWindow::ReadSource(void* buffer, int32_t count, int64_t offset) {
    const int64_t previous = source_->Position();
    source_->Seek(offset, soFromBeginning);
    ReadFully(*source_, buffer, count);
    source_->Seek(previous, soFromBeginning);
}

}  // namespace tavzip
