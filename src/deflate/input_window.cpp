// Input window: buffered source, slide and refill, incremental 14-bit hash
// with chains, and the bounded longest-match search (design notes in
// input_window.h).
#include "deflate/input_window.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "deflate/checksums.h"
#include "deflate/force_inline.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

constexpr size_t kSpareBytes = 2;
// Room past the spare bytes so that word loads near the end stay inside
// the allocation; the match length never counts them.
constexpr size_t kPadding = 8;

// Words are loaded from the buffer as the host lays them out, and the
// search reads byte 0 of a word in its low bits: the first byte in which two
// words differ is the lowest set byte of their exclusive or, the first three
// bytes of a word are its low 24 bits, and the four 16-bit links of a chain
// entry are the lanes of one 64-bit word from the low end up. A build for a
// big-endian host stops here instead of finding wrong matches.
static_assert(std::endian::native == std::endian::little,
              "the match search loads words little-endian");

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A distance that stands for none when links are made.
constexpr uint32_t kFar = 1u << 20;
constexpr uint64_t kLanes = 0x0001000100010000;  // one in lanes 1 to 3

inline void PrefetchRead(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

inline uint64_t LoadLinks(const uint16_t* entry) {
    uint64_t v;
    std::memcpy(&v, entry, 8);
    return v;
}

// The entry of a position whose previous position with the same hash lies
// d back (kFar for none), when that position's entry is from: d itself,
// then from's links moved d further back, each kept only while it stays
// below the limit L; a link at L or beyond can never reach into a later
// window and becomes none.
//
// Narrow links (L = W of at most 32768): none is L itself, so every sum
// stays below 2L and the three links move in one 64-bit word, 16 bits a
// lane: a lane that reaches L has bit L set, which marks it as none.
inline uint64_t NarrowLinksAfter(uint32_t d, uint64_t from, uint32_t limit, int limitShift) {
    const uint64_t own = d < limit ? d : limit;
    const uint64_t sums = (from << 16) + own * kLanes;
    const uint64_t none = ((sums >> limitShift) & kLanes) * 0xFFFF;
    return (sums & ~none) | (none & (uint64_t{limit} * kLanes)) | own;
}

// Wide links (W of 65536, Deflate64 only): none is 0, the limit 65536.
inline uint64_t WideLinksAfter(uint32_t d, uint64_t from) {
    constexpr uint32_t kLimit = 65536;
    uint64_t own = d < kLimit ? d : 0;
    const uint32_t l0 = static_cast<uint32_t>(from) & 0xFFFF;
    const uint32_t l1 = static_cast<uint32_t>(from >> 16) & 0xFFFF;
    const uint32_t l2 = static_cast<uint32_t>(from >> 32) & 0xFFFF;
    own |= static_cast<uint64_t>(l0 != 0 && l0 + d < kLimit ? l0 + d : 0) << 16;
    own |= static_cast<uint64_t>(l1 != 0 && l1 + d < kLimit ? l1 + d : 0) << 32;
    own |= static_cast<uint64_t>(l2 != 0 && l2 + d < kLimit ? l2 + d : 0) << 48;
    return own;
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

// One search's test of its candidates against the current position c. A
// candidate can only beat the best length so far when its first best + 1
// bytes agree with c's. Two words test that before the count: the four
// bytes ending at the best length and the first four (while best is 2, only
// the first three bytes, under a mask; little-endian host). The word at the
// best length rejects far more candidates, so it goes first.
struct TAbDfMatchProbe {
    TAVZIP_FORCE_INLINE TAbDfMatchProbe(const uint8_t* base, int32_t c, int32_t maxLen, int32_t sufficientLength,
                                        int32_t pendingLength, int32_t chainLimit)
        : base(base),
          here(base + c),
          c(c),
          maxLen(maxLen),
          sufficientLength(sufficientLength),
          best(pendingLength > 0 ? pendingLength : 2),
          budget(best >= sufficientLength ? chainLimit / 4 : chainLimit),
          head4(Load32(here)),
          mask(best >= 3 ? 0xFFFFFFFFu : 0x00FFFFFFu),
          tail4(Load32(here + (best >= 3 ? best - 3 : 0))),
          tail(base + (best >= 3 ? best - 3 : 0)) {}

    // Examines candidate q; true when the search is over (the sufficient
    // length reached, or the budget spent).
    TAVZIP_FORCE_INLINE bool Examine(int32_t q) {
        if (((Load32(tail + q) ^ tail4) & mask) == 0 && ((Load32(base + q) ^ head4) & mask) == 0) {
            const int32_t n = CountEqual(base + q, here, maxLen);
            if (n > best) {
                best = n;
                bestDistance = c - q;
                if (best >= sufficientLength) return true;
                mask = 0xFFFFFFFFu;
                tail4 = Load32(here + best - 3);
                tail = base + best - 3;
            }
        }
        return --budget == 0;
    }

    const uint8_t* const base;
    const uint8_t* const here;  // base + c
    const int32_t c;
    const int32_t maxLen;
    const int32_t sufficientLength;
    int32_t best;    // the longest match so far (the pending one, or 2)
    int32_t budget;  // candidates left to examine
    int32_t bestDistance = 0;
    const uint32_t head4;
    uint32_t mask;
    uint32_t tail4;
    const uint8_t* tail;  // tail + q: the word ending at the best length in candidate q
};

// The end of the run of equal bytes base[p + 2], base[p + 3], ... as a
// position: the first q in (p, end] with base[q + 2] different from
// base[p + 2], or end. Reads no further than base[end + 1].
inline int32_t RunEnd(const uint8_t* base, int32_t p, int32_t end) {
    const uint64_t same = base[p + 2] * 0x0101010101010101ull;
    int32_t q = p + 1;
    while (q + 8 <= end) {
        const uint64_t diff = Load64(base + q + 2) ^ same;
        if (diff != 0) return q + (std::countr_zero(diff) >> 3);  // little-endian host
        q += 8;
    }
    while (q < end && base[q + 2] == base[p + 2]) ++q;
    return q;
}

// Checked before anything is sized by it.
int32_t CheckedWindowSize(int32_t windowSize) {
    Assert(windowSize > 0 && (windowSize & (windowSize - 1)) == 0,
           "TAbDfInputWindow.Create: the window size must be a power of two");
    return windowSize;
}

static_assert(TAbDfInputWindow::TailRoom == kSpareBytes + kPadding);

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

// A window with its own buffer, read from the source.
TAbDfInputWindow::TAbDfInputWindow(TStream* source, int32_t sourceSize, int32_t windowSize,
                                   int32_t chainLimit, bool deflate64, bool useCrc32, bool takeChecksum)
    : TAbDfInputWindow(windowSize, chainLimit, deflate64) {
    source_ = source;
    sourceSize_ = sourceSize;
    useCrc32_ = useCrc32;
    takeChecksum_ = takeChecksum;
    checksum_ = useCrc32 ? Crc32Start : Adler32Start;
    moreInput_ = true;
    bufferEnd_ = windowSize + kSlideSpace + maxMatch_;
    slideAt_ = windowSize + kSlideSpace;
    buffer_.assign(static_cast<size_t>(bufferEnd_) + kSpareBytes + kPadding, 0);
    bytes_ = buffer_.data();
    // Offsets count from the start of the source, where a caller that allows
    // stored blocks has put it; reading from elsewhere stays consistent.
    bufferOffset_ = source_->Position();
    ReadMore();
    if (lookAheadEnd_ >= 2) hash_ = ((buffer_[0] << 5) ^ buffer_[1]) & kHashMask;
}

// A window without a source or buffer of its own: it searches the bytes
// given to Search. Its tables start empty.
TAbDfInputWindow::TAbDfInputWindow(int32_t windowSize, int32_t chainLimit, bool deflate64)
    : source_(nullptr),
      windowSize_(CheckedWindowSize(windowSize)),
      windowMask_(windowSize - 1),
      narrowLinks_(windowSize <= 32768),
      linkLimit_(static_cast<uint32_t>(windowSize <= 32768 ? windowSize : 65536)),
      linkShift_(std::countr_zero(linkLimit_)),
      maxMatch_(deflate64 ? 65536 : 258),
      chainLimit_(chainLimit),
      useCrc32_(true),
      takeChecksum_(false),
      checksum_(Crc32Start),
      moreInput_(false),
      bufferEnd_(0),
      slideAt_(std::numeric_limits<int32_t>::max()),
      bufferOffset_(0),
      heads_(new int32_t[kHashSize]),
      chains_(new uint16_t[kLinks * static_cast<size_t>(windowSize)]),
      sourceSize_(0) {
    ClearTables();
}

void TAbDfInputWindow::Search(const uint8_t* data, int32_t size, int64_t offset) {
    bytes_ = data;
    slideAt_ = std::numeric_limits<int32_t>::max();
    moreInput_ = false;
    takeChecksum_ = false;
    progressHandler_ = nullptr;
    bufferEnd_ = size;
    lookAheadEnd_ = size;
    current_ = 0;
    bufferOffset_ = offset;
    processed_ = 0;
    // Emptying the heads is enough: a walk starts at a head and goes on only
    // through links made since, and a position entered while its hash had
    // no head gets none as its first link, whatever the chain entry it was
    // made from held.
    std::fill_n(heads_.get(), kHashSize, kNone);
    hash_ = size >= 2 ? ((data[0] << 5) ^ data[1]) & kHashMask : 0;
}

// No position entered: every head and every link none.
void TAbDfInputWindow::ClearTables() {
    std::fill_n(heads_.get(), kHashSize, kNone);
    std::fill_n(chains_.get(), kLinks * static_cast<size_t>(windowSize_),
                narrowLinks_ ? static_cast<uint16_t>(linkLimit_) : uint16_t{0});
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
    // Eight entries a step (the table size is a multiple of eight), without
    // a branch or a signed maximum (which the baseline vector set lacks), so that
    // compilers turn it into plain vector code: a negative p shifted right
    // by 31 is all ones, and p | -1 is kNone (-1); a p >= 0 stays as it is.
    static_assert(kNone == -1);
    auto shift = [d](int32_t* table, int32_t size) {
        for (int32_t i = 0; i < size; i += 8) {
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t p = table[i + k] - d;
                table[i + k] = p | (p >> 31);
            }
        }
    };
    shift(heads_.get(), kHashSize);
    // The chains hold distances, which a slide does not change.
    ReadMore();
}

void TAbDfInputWindow::ReportProgress() {
    if (sourceSize_ <= 0) return;  // no size, no percentage
    progressHandler_(RoundedPercent(processed_, sourceSize_));
}

inline uint64_t TAbDfInputWindow::LinksAfter(uint32_t d, uint64_t from) const {
    return narrowLinks_ ? NarrowLinksAfter(d, from, linkLimit_, linkShift_) : WideLinksAfter(d, from);
}

// The chain table as a search sees it: the slot of position p is its
// source offset modulo W, taken in 32 bits (W divides 2^32).
struct TAbDfInputWindow::TChainTable {
    uint16_t* chains;
    uint32_t slotBase;  // the source offset of position 0, in 32 bits
    uint32_t slotMask;

    TAVZIP_FORCE_INLINE uint16_t* Entry(int32_t p) const {
        return chains + kLinks * ((slotBase + static_cast<uint32_t>(p)) & slotMask);
    }
    template <class Within>
    void Walk(int32_t a, uint64_t links, TAbDfMatchProbe& probe, Within within) const;
};

TAVZIP_FORCE_INLINE TAbDfInputWindow::TChainTable TAbDfInputWindow::Chains() const {
    return {chains_.get(), static_cast<uint32_t>(bufferOffset_), static_cast<uint32_t>(windowMask_)};
}

// Enters the current position c (here = its bytes) into the hash and its
// chain. Returns the first candidate, the hash's previous head, and sets
// links to that candidate's links, which are read before c's own entry is
// written (it may share c's slot). The slot of none (-1) is some slot of
// the table; a walk ends at a none before it uses its links.
TAVZIP_FORCE_INLINE int32_t TAbDfInputWindow::EnterCurrent(const TChainTable& table, const uint8_t* here,
                                                           int32_t c, uint64_t& links) {
    hash_ = ((hash_ << 5) ^ here[2]) & kHashMask;
    // The next position's head and its chain entry, for the search or the
    // entering that follows (a guess: c may become that head, which is
    // then close at hand anyway).
    const int32_t nextHead = heads_[static_cast<size_t>(((hash_ << 5) ^ here[3]) & kHashMask)];
    PrefetchRead(table.Entry(nextHead));
    const int32_t a = heads_[static_cast<size_t>(hash_)];
    links = LoadLinks(table.Entry(a));
    const uint32_t d = a >= 0 ? static_cast<uint32_t>(c - a) : kFar;
    const uint64_t own = LinksAfter(d, links);
    std::memcpy(table.Entry(c), &own, 8);
    heads_[static_cast<size_t>(hash_)] = c;
    return a;
}

// Follows the chain from the first candidate a (whose links are links),
// handing each candidate to the probe until it or within(q) ends the walk,
// or the budget is spent. Four candidates at a time: the links of the last
// of them are fetched before any of the four is examined.
template <class Within>
TAVZIP_FORCE_INLINE void TAbDfInputWindow::TChainTable::Walk(int32_t a, uint64_t links, TAbDfMatchProbe& probe,
                                                             Within within) const {
    auto link = [](int32_t from, uint64_t v, int k) {
        return from - static_cast<int32_t>((v >> (16 * k)) & 0xFFFF);
    };
    int32_t q0 = a;
    int32_t q1 = link(a, links, 0);
    int32_t q2 = link(a, links, 1);
    int32_t q3 = link(a, links, 2);
    while (probe.budget > 0) {
        const uint16_t* const next = Entry(q3);
        PrefetchRead(next);
        if (!within(q0) || probe.Examine(q0)) break;
        if (!within(q1) || probe.Examine(q1)) break;
        if (!within(q2) || probe.Examine(q2)) break;
        if (!within(q3) || probe.Examine(q3)) break;
        const uint64_t v = LoadLinks(next);
        q0 = link(q3, v, 0);
        q1 = link(q3, v, 1);
        q2 = link(q3, v, 2);
        q3 = link(q3, v, 3);
    }
}

bool TAbDfInputWindow::SeekMatch(int32_t sufficientLength, int32_t pendingLength,
                                 int32_t& length, int32_t& distance, uint8_t& literal) {
    const int32_t c = current_;
    const uint8_t* const base = bytes_;
    const TChainTable table = Chains();
    uint64_t links;
    const int32_t a = EnterCurrent(table, base + c, c, links);
    literal = base[c];

    int32_t maxLen = lookAheadEnd_ - c;
    if (maxLen > maxMatch_) maxLen = maxMatch_;
    if (sufficientLength > maxLen) sufficientLength = maxLen;
    if (pendingLength >= maxLen) return false;

    TAbDfMatchProbe probe(base, c, maxLen, sufficientLength, pendingLength, chainLimit_);
    const int32_t windowStart = c > windowSize_ ? c - windowSize_ : 0;
    // Along a chain the positions fall, until a candidate exactly W back,
    // which shares its chain slot with c: its links, now c's, lead W back
    // from c's links, before the window. With narrow links every link that
    // ends the chain (none, W back) also lies before the window, so the
    // walk goes on while the candidates are in the window. With wide links
    // a none link (0) names the entry's own position again, so there the
    // next candidate must lie in [windowStart, previous candidate): one
    // unsigned compare against the shrinking span tests both ends, rejects
    // none (-1) and ends the walk at a none link and after the candidate W
    // back.
    if (narrowLinks_) {
        table.Walk(a, links, probe, [windowStart](int32_t q) { return q >= windowStart; });
    } else {
        uint32_t span = static_cast<uint32_t>(c - windowStart);
        table.Walk(a, links, probe, [&span, windowStart](int32_t q) {
            const uint32_t dq = static_cast<uint32_t>(q - windowStart);
            if (dq >= span) return false;
            span = dq;
            return true;
        });
    }

    if (probe.best >= 3 && probe.best > pendingLength) {
        length = probe.best;
        distance = probe.bestDistance;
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
    if (current_ >= slideAt_) Slide();
}

void TAbDfInputWindow::EnterPositions(int32_t count, int32_t hashCount) {
    const int32_t end = current_ + count;
    const uint8_t* const base = bytes_;
    int32_t* const heads = heads_.get();
    uint16_t* const chains = chains_.get();
    const uint32_t slotBase = static_cast<uint32_t>(bufferOffset_);
    const uint32_t slotMask = static_cast<uint32_t>(windowMask_);
    int32_t h = hash_;
    int32_t p = end - hashCount;
    uint32_t slot = (slotBase + static_cast<uint32_t>(p)) & slotMask;  // p's chain slot
    // The same loop for both kinds of links, with the settings in locals
    // (the stores into the chain table could alias the members).
    // A position with the same hash as the one before it (a run of one
    // byte, say) links to it, 1 back, from the entry just made: that entry
    // is taken from a register, not read back through the tables, so a
    // run does not wait on its own stores.
    //
    // Once such a run has settled (the entry made equals the one before it,
    // links 1, 2, 3 and 4 back), every further position of the run gets that
    // same entry, and its hash stays the same while the byte does: h is then
    // a fixed point of the hash step for that byte, and any other byte moves
    // it. So the rest of the run is found by comparing bytes, eight at a
    // time, and its entries are stored in one sweep; the padding of a record
    // file is mostly such runs.
    auto enter = [&](auto linksAfter) {
        int32_t previousHash = -1;
        uint64_t previousOwn = 0;
        for (; p < end; ++p) {
            h = ((h << 5) ^ base[p + 2]) & kHashMask;
            uint64_t own;
            if (h == previousHash) {
                own = linksAfter(1, previousOwn);
                if (own == previousOwn) {
                    const int32_t runEnd = RunEnd(base, p, end);  // positions p to runEnd - 1
                    for (int32_t left = runEnd - p; left > 0;) {
                        const int32_t n = std::min(left, static_cast<int32_t>(slotMask - slot) + 1);
                        uint16_t* const to = chains + kLinks * slot;
                        for (int32_t i = 0; i < n; ++i) std::memcpy(to + kLinks * i, &own, 8);
                        slot = (slot + static_cast<uint32_t>(n)) & slotMask;
                        left -= n;
                    }
                    p = runEnd - 1;
                    heads[h] = p;
                    continue;
                }
            } else {
                const int32_t a = heads[h];
                // The slot of none (-1) is some slot of the table: it is read
                // without a branch and its links dropped for none.
                const uint64_t links =
                    LoadLinks(chains + kLinks * ((slotBase + static_cast<uint32_t>(a)) & slotMask));
                const uint32_t d = a >= 0 ? static_cast<uint32_t>(p - a) : kFar;
                own = linksAfter(d, links);
            }
            std::memcpy(chains + kLinks * slot, &own, 8);
            previousHash = h;
            previousOwn = own;
            heads[h] = p;
            slot = (slot + 1) & slotMask;
        }
    };
    if (narrowLinks_) {
        const uint32_t limit = linkLimit_;
        const int shift = linkShift_;
        enter([limit, shift](uint32_t d, uint64_t links) { return NarrowLinksAfter(d, links, limit, shift); });
    } else {
        enter([](uint32_t d, uint64_t links) { return WideLinksAfter(d, links); });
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
