// The segment parse: jobs, worker threads, joins and the in-order taking of
// tokens (design notes in segment_parse.h).
#include "deflate/segment_parse.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "deflate/checksums.h"
#include "platform/platform_error.h"
#include "platform/processors.h"

namespace tavzip {
namespace {

constexpr int32_t kBuiltInSegmentSize = 1 << 20;
constexpr int32_t kBuiltInJoinSpan = 4096;
constexpr int kWorkers = 2;
// Segments handed out beyond the one whose tokens are being taken.
constexpr size_t kSegmentsAhead = 3;
// Bytes past the longest match that a job's data reaches beyond its last turn.
constexpr int32_t kDataMargin = 16;
constexpr int64_t kNoStop = std::numeric_limits<int64_t>::max();
// Bit 24 of a literal token: a match follows in the same turn.
constexpr uint32_t kJoinedLiteral = 1u << 24;

std::atomic<int32_t> gSegmentSize{0};
std::atomic<int32_t> gJoinSpan{0};

// A job's copy of the data as a read-only stream at the source's offsets.
class TAbDfDataView : public TStream {
public:
    TAbDfDataView(const std::vector<uint8_t>& data, int64_t start) : data_(data), start_(start) {}
    int32_t Read(void* buffer, int32_t count) override {
        const int64_t left = static_cast<int64_t>(data_.size()) - position_;
        const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(left, 0, count));
        if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, int origin) override {
        const int64_t from = origin == soFromBeginning ? start_
                             : origin == soFromCurrent ? start_ + position_
                                                       : start_ + static_cast<int64_t>(data_.size());
        position_ = from + offset - start_;
        return start_ + position_;
    }

private:
    const std::vector<uint8_t>& data_;
    int64_t start_;
    int64_t position_ = 0;
};

// Where a parse stood at the start of a turn and how many tokens it had made.
struct TAbDfTurnMark {
    int64_t position = 0;
    size_t tokenCount = 0;
    TAbDfPending state;
};

struct TAbDfParseJob {
    // Set before the job is handed out.
    int64_t start = 0;          // the first turn
    TAbDfPending state;         // pending at the start
    int64_t headEnd = 0;        // turns before it are marked for a join with the previous parse
    int64_t segmentEnd = 0;     // turns from it on are marked for a join with the next segment
    int64_t stopAt = kNoStop;   // no turn starts here or later; kNoStop: parse to the source end
    int64_t dataStart = 0;
    std::vector<uint8_t> data;  // source bytes [dataStart, dataStart + size)
    // Results, read once done is set.
    std::vector<uint32_t> tokens;  // token stream format; kJoinedLiteral on literals
    std::vector<TAbDfTurnMark> head;
    std::vector<TAbDfTurnMark> tail;
    TAbDfTurnMark end;          // the turn at which the parse stopped
    size_t lastTurnTokens = 0;  // last job: tokens made before its last turn
    size_t loopTokens = 0;      // last job: tokens made by turns (the rest end the source)
    bool done = false;
    std::exception_ptr error;

    bool Last() const { return stopAt == kNoStop; }
};

struct TAbDfTokenSink {
    std::vector<uint32_t>& tokens;
    void Literal(uint8_t literal, bool joined) {
        tokens.push_back((static_cast<uint32_t>(literal) << 16) | (joined ? kJoinedLiteral : 0));
    }
    void Match(int32_t length, int32_t distance) {
        tokens.push_back(static_cast<uint32_t>(length - 1) | (static_cast<uint32_t>(distance - 1) << 16));
    }
};

// Runs on a worker thread; touches only the job and the settings.
void ParseJob(TAbDfParseJob& job, const TAbDfLoopSettings& s, const std::atomic<bool>& stop) {
    TAbDfDataView view(job.data, job.dataStart);
    TAbDfInputWindow window(&view, 0, s.windowSize, s.chainLimit, s.deflate64, s.useCrc32, false);
    window.Prime(static_cast<int32_t>(job.start - job.dataStart));
    job.tokens.reserve(job.data.size() / 2);
    TAbDfTokenSink sink{job.tokens};
    TAbDfPending p = job.state;
    uint32_t turns = 0;
    while (window.LookAheadCount() == 3) {
        const TAbDfTurnMark mark{window.StreamPosition(), job.tokens.size(), p};
        if (mark.position >= job.stopAt) {
            job.end = mark;
            return;
        }
        if (mark.position < job.headEnd) job.head.push_back(mark);
        if (mark.position >= job.segmentEnd && !job.Last()) job.tail.push_back(mark);
        job.lastTurnTokens = job.tokens.size();
        if ((++turns & 4095) == 0 && stop.load(std::memory_order_relaxed)) return;
        LazyMatchTurn(window, s.sufficientLength, s.lazyMatchLimit, p, sink);
    }
    // The source end: fewer than three bytes are left.
    Assert(job.Last(), "ParseRestInSegments: a segment ran out of data before its stop");
    job.loopTokens = job.tokens.size();
    job.end = {window.StreamPosition(), job.tokens.size(), p};
    if (p.pending) {
        Assert(p.length == 3, "DeflateStaticDynamic: previous match should be length 3");
        sink.Match(p.length, p.distance);
    } else {
        for (int32_t left = window.LookAheadCount(); left > 0; --left) sink.Literal(window.TakeByte(), false);
    }
}

class TAbDfSegmentParse {
public:
    TAbDfSegmentParse(TStream& source, TAbDfInputWindow& window, TAbDfLZStream& lz,
                      const TAbDfLoopSettings& settings, const TAbProgressHandler& progressHandler,
                      int32_t sourceSize, const std::function<void(bool)>& writeBlock)
        : source_(source),
          lz_(lz),
          settings_(settings),
          progressHandler_(progressHandler),
          sourceSize_(sourceSize),
          writeBlock_(writeBlock),
          maxMatch_(settings.deflate64 ? 65536 : 258),
          checksum_(window.RunningChecksum()),
          firstOffset_(window.StreamPosition() - window.Processed()) {
        const TAbDfSegmentLayout layout = CurrentSegmentLayout();
        segmentSize_ = layout.segmentSize > 0 ? layout.segmentSize : kBuiltInSegmentSize;
        // A join span over half a segment would let a segment's second join
        // fall before its first.
        joinSpan_ = std::min(layout.segmentSize > 0 ? layout.joinSpan : kBuiltInJoinSpan, segmentSize_ / 2);
        // Keep the window's bytes from W before the current position on.
        const int64_t from = std::max(window.BufferStart(), window.StreamPosition() - settings.windowSize);
        store_.assign(window.BufferedBytes() + (from - window.BufferStart()),
                      window.BufferedBytes() + (window.BufferEnd() - window.BufferStart()));
        storeStart_ = from;
        origin_ = window.StreamPosition();
    }

    ~TAbDfSegmentParse() { StopWorkers(); }

    uint32_t Run(TAbDfPending pending);

private:
    int64_t StoreEnd() const { return storeStart_ + static_cast<int64_t>(store_.size()); }
    int64_t Boundary(int64_t index) const { return origin_ + index * segmentSize_; }
    void ReadUpTo(int64_t end);
    std::shared_ptr<TAbDfParseJob> MakeJob(int64_t start, TAbDfPending state, bool fresh, int64_t segmentEnd);
    void TopUp();
    void Hand(const std::shared_ptr<TAbDfParseJob>& job, bool first);
    void Wait(TAbDfParseJob& job);
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop();
    void Take(const TAbDfParseJob& job, size_t from, size_t to);
    void Reach(int64_t position);

    TStream& source_;
    TAbDfLZStream& lz_;
    TAbDfLoopSettings settings_;
    const TAbProgressHandler& progressHandler_;
    int32_t sourceSize_;
    const std::function<void(bool)>& writeBlock_;
    int32_t maxMatch_;
    int32_t segmentSize_ = 0;
    int32_t joinSpan_ = 0;

    // Source bytes [storeStart_, StoreEnd()) not yet needed by every job.
    std::vector<uint8_t> store_;
    int64_t storeStart_ = 0;
    bool sourceEnded_ = false;
    uint32_t checksum_;
    int64_t firstOffset_;  // where the source started: progress counts from here
    int64_t origin_ = 0;   // the hand-over position; segments count from here

    std::deque<std::shared_ptr<TAbDfParseJob>> fresh_;  // segment jobs, in order
    int64_t nextSegment_ = 1;
    bool lastMade_ = false;

    // Taking tokens.
    int64_t position_ = 0;  // source offset of the next token
    bool cut_ = false;      // a turn follows a token that filled the block
    bool skipFirstStep_ = false;

    std::mutex mutex_;
    std::condition_variable workCv_;
    std::condition_variable doneCv_;
    std::deque<std::shared_ptr<TAbDfParseJob>> queue_;
    bool stopping_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

void TAbDfSegmentParse::ReadUpTo(int64_t end) {
    constexpr int64_t kPiece = 1 << 16;
    while (!sourceEnded_ && StoreEnd() < end) {
        const int64_t want = std::min<int64_t>(((end - StoreEnd() + kPiece - 1) / kPiece) * kPiece, 1 << 24);
        const size_t at = store_.size();
        store_.resize(at + static_cast<size_t>(want));
        const int32_t n = source_.Read(store_.data() + at, static_cast<int32_t>(want));
        store_.resize(at + static_cast<size_t>(std::max(n, 0)));
        if (n <= 0) {
            sourceEnded_ = true;
            break;
        }
        checksum_ = settings_.useCrc32 ? UpdateCrc32(checksum_, store_.data() + at, static_cast<size_t>(n))
                                       : UpdateAdler32(checksum_, store_.data() + at, static_cast<size_t>(n));
    }
}

std::shared_ptr<TAbDfParseJob> TAbDfSegmentParse::MakeJob(int64_t start, TAbDfPending state, bool fresh,
                                                          int64_t segmentEnd) {
    auto job = std::make_shared<TAbDfParseJob>();
    job->start = start;
    job->state = state;
    job->headEnd = fresh ? start + joinSpan_ : start;
    job->segmentEnd = segmentEnd;
    const int64_t stopAt = segmentEnd + joinSpan_;
    const int64_t need = stopAt + maxMatch_ + kDataMargin;
    ReadUpTo(need);
    int64_t dataEnd = need;
    if (sourceEnded_ && StoreEnd() <= need) {  // the source ends within reach: parse to its end
        dataEnd = StoreEnd();
        lastMade_ = true;
    } else {
        job->stopAt = stopAt;
    }
    job->dataStart = std::max(storeStart_, start - settings_.windowSize);
    Assert(job->dataStart <= start && (job->dataStart == start - settings_.windowSize || job->dataStart == firstOffset_),
           "ParseRestInSegments: the bytes before a segment are gone");
    job->data.assign(store_.begin() + (job->dataStart - storeStart_), store_.begin() + (dataEnd - storeStart_));
    return job;
}

void TAbDfSegmentParse::TopUp() {
    while (!lastMade_ && fresh_.size() < kSegmentsAhead) {
        const int64_t start = Boundary(nextSegment_);
        ++nextSegment_;
        auto job = MakeJob(start, TAbDfPending{}, true, Boundary(nextSegment_));
        fresh_.push_back(job);
        Hand(job, false);
    }
}

void TAbDfSegmentParse::Hand(const std::shared_ptr<TAbDfParseJob>& job, bool first) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first) queue_.push_front(job);
        else queue_.push_back(job);
    }
    workCv_.notify_one();
}

void TAbDfSegmentParse::Wait(TAbDfParseJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    doneCv_.wait(lock, [&job] { return job.done; });
    if (job.error) std::rethrow_exception(job.error);
}

void TAbDfSegmentParse::StartWorkers() {
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void TAbDfSegmentParse::StopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        stop_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void TAbDfSegmentParse::WorkerLoop() {
    for (;;) {
        std::shared_ptr<TAbDfParseJob> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workCv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = queue_.front();
            queue_.pop_front();
        }
        try {
            ParseJob(*job, settings_, stop_);
        } catch (...) {
            job->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
        }
        doneCv_.notify_all();
    }
}

// Progress as the one-core loop counts it: positions passed since the
// source start, reported at every multiple of 4096 reached.
void TAbDfSegmentParse::Reach(int64_t position) {
    const int64_t processed = position - firstOffset_;
    if ((processed & 4095) == 0 && progressHandler_ && sourceSize_ > 0)
        progressHandler_(RoundedPercent(processed, sourceSize_));
}

// The one-core loop moves one position when it searches a position that
// ends as a literal or starts a match, and moves to the end of a match when
// it takes it; the final bytes of the source are taken without a move, the
// final held-back match without its second move.
void TAbDfSegmentParse::Take(const TAbDfParseJob& job, size_t from, size_t to) {
    Assert(from <= to && to <= job.tokens.size(), "ParseRestInSegments: tokens taken out of order");
    for (size_t i = from; i < to; ++i) {
        const uint32_t token = job.tokens[i];
        if (cut_) {
            writeBlock_(false);
            lz_.Clear(position_);
            cut_ = false;
        }
        const bool loopToken = !job.Last() || i < job.loopTokens;
        const bool firstStep = !skipFirstStep_;
        skipFirstStep_ = false;
        bool full;
        bool joined = false;
        if ((token & 0xFFFF) == 0) {
            full = lz_.PutLiteral(static_cast<uint8_t>(token >> 16));
            joined = (token & kJoinedLiteral) != 0;
            ++position_;
            if (loopToken && firstStep) Reach(position_);
        } else {
            const int32_t length = static_cast<int32_t>(token & 0xFFFF) + 1;
            full = lz_.PutLengthDistance(length, static_cast<int32_t>(token >> 16) + 1);
            if (firstStep) Reach(position_ + 1);
            position_ += length;
            if (loopToken) Reach(position_);
        }
        // A turn follows unless a match shares this one, or this was the
        // source's last turn.
        cut_ = full && !joined && (!job.Last() || i < job.lastTurnTokens);
    }
}

uint32_t TAbDfSegmentParse::Run(TAbDfPending pending) {
    // The position already moved past the first byte of a held-back match.
    skipFirstStep_ = pending.pending;
    position_ = origin_ - (pending.pending ? 1 : 0);
    std::shared_ptr<TAbDfParseJob> current = MakeJob(origin_, pending, false, Boundary(1));
    if (current->Last()) {
        // Too little left to share: parse here.
        ParseJob(*current, settings_, stop_);
        current->done = true;
    } else {
        StartWorkers();
        Hand(current, true);
        TopUp();
    }
    size_t from = 0;
    for (;;) {
        Wait(*current);
        if (current->Last()) {
            Take(*current, from, current->tokens.size());
            break;
        }
        Assert(!fresh_.empty() && fresh_.front()->start == current->segmentEnd,
               "ParseRestInSegments: the next segment is missing");
        std::shared_ptr<TAbDfParseJob> next = fresh_.front();
        Wait(*next);
        size_t i = 0;
        size_t j = 0;
        bool joined = false;
        while (i < current->tail.size() && j < next->head.size()) {
            const TAbDfTurnMark& a = current->tail[i];
            const TAbDfTurnMark& b = next->head[j];
            if (a.position < b.position) ++i;
            else if (b.position < a.position) ++j;
            else if (a.state.SameAs(b.state)) {
                joined = true;
                break;
            } else {
                ++i;
                ++j;
            }
        }
        if (joined) {
            Take(*current, from, current->tail[i].tokenCount);
            from = next->head[j].tokenCount;
            fresh_.pop_front();
            current = next;
        } else {
            // Continue the right parse from where it stopped; segments that
            // start before that are of no use any more.
            Take(*current, from, current->tokens.size());
            const TAbDfTurnMark end = current->end;
            while (!fresh_.empty() && fresh_.front()->start <= end.position) fresh_.pop_front();
            const int64_t index = (end.position - origin_) / segmentSize_ + 1;
            if (nextSegment_ < index && fresh_.empty()) nextSegment_ = index;
            const int64_t segmentEnd = fresh_.empty() ? Boundary(nextSegment_) : fresh_.front()->start;
            current = MakeJob(end.position, end.state, false, segmentEnd);
            Hand(current, true);
            from = 0;
        }
        // Bytes before the window of the parse being taken are needed no more.
        const int64_t keepFrom = std::max(storeStart_, current->start - settings_.windowSize);
        if (keepFrom - storeStart_ >= segmentSize_) {
            store_.erase(store_.begin(), store_.begin() + (keepFrom - storeStart_));
            storeStart_ = keepFrom;
        }
        TopUp();
    }
    StopWorkers();
    writeBlock_(true);
    return settings_.useCrc32 ? ~checksum_ : checksum_;
}

}  // namespace

TAbDfSegmentLayout CurrentSegmentLayout() { return {gSegmentSize.load(), gJoinSpan.load()}; }

TAbDfSegmentLayoutScope::TAbDfSegmentLayoutScope(int32_t segmentSize, int32_t joinSpan)
    : saved_(CurrentSegmentLayout()) {
    gSegmentSize = segmentSize;
    gJoinSpan = joinSpan;
}

TAbDfSegmentLayoutScope::~TAbDfSegmentLayoutScope() {
    gSegmentSize = saved_.segmentSize;
    gJoinSpan = saved_.joinSpan;
}

bool SegmentParseWanted() {
    const int32_t set = gSegmentSize.load();
    return set > 0 || (set == 0 && AvailableProcessors() >= 2);
}

uint32_t ParseRestInSegments(TStream& source, TAbDfInputWindow& window, TAbDfLZStream& lz,
                             const TAbDfLoopSettings& settings, TAbDfPending pending,
                             const TAbProgressHandler& progressHandler, int32_t sourceSize,
                             const std::function<void(bool final)>& writeBlock) {
    TAbDfSegmentParse parse(source, window, lz, settings, progressHandler, sourceSize, writeBlock);
    return parse.Run(pending);
}

}  // namespace tavzip
