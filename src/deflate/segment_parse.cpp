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
#include "deflate/force_inline.h"
#include "platform/platform_error.h"
#include "platform/processors.h"

namespace tavzip {
namespace {

constexpr int kWorkers = 2;
// Segments handed out beyond the one whose tokens are being taken: one
// per worker and one more, ready for the first worker to be free, so that
// no worker waits while the calling thread takes a segment's tokens.
constexpr size_t kSegmentsAhead = kWorkers + 1;
// Bytes past the longest match that a job's data reaches beyond its last turn.
constexpr int32_t kDataMargin = 16;
constexpr int64_t kNoStop = std::numeric_limits<int64_t>::max();
// Bit 24 of a literal token: a match follows in the same turn.
constexpr uint32_t kJoinedLiteral = 1u << 24;

std::atomic<int32_t> gSegmentSize{0};
std::atomic<int32_t> gJoinSpan{0};

// Where a parse stood at the start of a turn and how many tokens it had made.
struct TAbDfTurnMark {
    int64_t position = 0;
    size_t tokenCount = 0;
    TAbDfPending state;
};

// A job and its buffers are used again for later segments: they keep their
// capacity, so that a parse in its steady state allocates nothing.
struct TAbDfParseJob {
    // Set before the job is handed out.
    int64_t start = 0;          // the first turn
    TAbDfPending state;         // pending at the start
    int64_t headEnd = 0;        // turns before it are marked for a join with the previous parse
    int64_t segmentEnd = 0;     // turns from it on are marked for a join with the next segment
    int64_t stopAt = kNoStop;   // no turn starts here or later; kNoStop: parse to the source end
    int64_t dataStart = 0;
    int64_t dataEnd = 0;
    // Source bytes [dataStart, dataEnd), then the window's tail room; a
    // buffer of the pool, given back once the parse is done and no later
    // job can need its bytes.
    std::vector<uint8_t>* data = nullptr;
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
    void Reset() {
        stopAt = kNoStop;
        tokens.clear();
        head.clear();
        tail.clear();
        end = {};
        lastTurnTokens = 0;
        loopTokens = 0;
        done = false;
        error = nullptr;
    }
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

// Runs on a worker thread; touches only the job, the window and the settings.
void ParseJob(TAbDfParseJob& job, TAbDfInputWindow& window, const TAbDfLoopSettings& s,
              const std::atomic<bool>& stop) {
    window.Search(job.data->data(), static_cast<int32_t>(job.dataEnd - job.dataStart), job.dataStart);
    window.Prime(static_cast<int32_t>(job.start - job.dataStart));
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
          firstOffset_(window.StreamPosition() - window.Processed()),
          // The window's bytes stay put while the parse runs: the first jobs
          // take the bytes before the hand-over from there.
          window_(window),
          windowBytes_(window.BufferedBytes()),
          windowStart_(window.BufferStart()),
          windowEnd_(window.BufferEnd()),
          readEnd_(window.BufferEnd()) {
        const TAbDfSegmentLayout set = CurrentSegmentLayout();
        const TAbDfSegmentLayout layout = set.segmentSize > 0 ? set : kBuiltInSegmentLayout;
        segmentSize_ = layout.segmentSize;
        // A join span over half a segment would let a segment's second join
        // fall before its first.
        joinSpan_ = std::min(layout.joinSpan, segmentSize_ / 2);
        origin_ = window.StreamPosition();
    }

    ~TAbDfSegmentParse() { StopWorkers(); }
    uint32_t Run(TAbDfPending pending);

private:
    void Begin(TAbDfPending pending);
    size_t JoinNext(size_t from, size_t i, size_t j);
    size_t ContinueAlone(size_t from);
    int64_t Boundary(int64_t index) const { return origin_ + index * segmentSize_; }
    int64_t Fill(TAbDfParseJob& job, int64_t from, int64_t to);
    TAbDfParseJob* MakeJob(int64_t start, TAbDfPending state, bool fresh, int64_t segmentEnd);
    TAbDfParseJob* Acquire();
    void Retire(TAbDfParseJob* job);
    void Reap();
    void Recycle(TAbDfParseJob* job);
    void ReleaseData(TAbDfParseJob* job);
    void TopUp();
    void Hand(TAbDfParseJob* job, bool first);
    void Wait(TAbDfParseJob& job);
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop(int index);
    void Take(const TAbDfParseJob& job, size_t from, size_t to);
    void Reach(int64_t position);
    void Report(int64_t position);

    TStream& source_;
    TAbDfLZStream& lz_;
    TAbDfLoopSettings settings_;
    const TAbProgressHandler& progressHandler_;
    int32_t sourceSize_;
    const std::function<void(bool)>& writeBlock_;
    int32_t maxMatch_;
    int32_t segmentSize_ = 0;
    int32_t joinSpan_ = 0;

    bool sourceEnded_ = false;
    uint32_t checksum_;
    int64_t firstOffset_;  // where the source started: progress counts from here
    int64_t origin_ = 0;   // the hand-over position; segments count from here
    // The calling loop's window, idle while the parse runs: the first
    // worker searches with its tables. Its buffer keeps the source bytes
    // [windowStart_, windowEnd_).
    TAbDfInputWindow& window_;
    const uint8_t* windowBytes_;
    int64_t windowStart_;
    int64_t windowEnd_;
    int64_t readEnd_;  // where the source stands

    // Jobs whose bytes later jobs may copy: the one being taken, the
    // segments ahead, and those just given up.
    TAbDfParseJob* current_ = nullptr;
    std::deque<TAbDfParseJob*> fresh_;  // segment jobs, in order
    std::vector<TAbDfParseJob*> dropped_;
    int64_t nextSegment_ = 1;
    bool lastMade_ = false;

    // Taking tokens.
    int64_t position_ = 0;  // source offset of the next token
    bool cut_ = false;      // a turn follows a token that filled the block
    bool skipFirstStep_ = false;

    std::mutex mutex_;
    std::condition_variable workCv_;
    std::condition_variable doneCv_;
    std::deque<TAbDfParseJob*> queue_;
    std::vector<std::unique_ptr<TAbDfParseJob>> jobs_;  // every job made
    std::vector<TAbDfParseJob*> free_;                  // jobs to use again
    std::vector<TAbDfParseJob*> retired_;               // given up while a worker parses them
    // Data buffers, used by the calling thread only.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> buffers_;
    std::vector<std::vector<uint8_t>*> freeBuffers_;
    const TAbDfParseJob* newest_ = nullptr;  // the job made last
    bool stopping_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

// Puts the source bytes [from, to) into the job's data: bytes read before
// are copied from the window or a job that holds them, the rest are read
// from the source (once, in order, taking the checksum) straight into the
// job's data. Returns the end reached, before to when the source ended.
int64_t TAbDfSegmentParse::Fill(TAbDfParseJob& job, int64_t from, int64_t to) {
    if (job.data == nullptr) {
        if (freeBuffers_.empty()) {
            buffers_.push_back(std::make_unique<std::vector<uint8_t>>());
            freeBuffers_.push_back(buffers_.back().get());
        }
        job.data = freeBuffers_.back();
        freeBuffers_.pop_back();
    }
    const size_t size = static_cast<size_t>(to - from) + TAbDfInputWindow::TailRoom;
    if (job.data->size() < size) job.data->resize(size);
    uint8_t* const out = job.data->data() - from;  // out[offset]: the byte at that source offset
    int64_t at = from;
    while (at < to && at < readEnd_) {
        // The holder that reaches furthest from at.
        const uint8_t* bytes = nullptr;
        int64_t start = 0;
        int64_t end = 0;
        auto consider = [&](const uint8_t* b, int64_t s, int64_t e) {
            if (s <= at && at < e && e > end) {
                bytes = b;
                start = s;
                end = e;
            }
        };
        auto considerJob = [&](const TAbDfParseJob* j) {
            if (j != nullptr && j != &job && j->data != nullptr) consider(j->data->data(), j->dataStart, j->dataEnd);
        };
        consider(windowBytes_, windowStart_, windowEnd_);
        considerJob(current_);
        for (const TAbDfParseJob* j : fresh_) considerJob(j);
        for (const TAbDfParseJob* j : dropped_) considerJob(j);
        Assert(bytes != nullptr, "ParseRestInSegments: the bytes before a segment are gone");
        const int64_t n = std::min(end, to) - at;
        std::memcpy(out + at, bytes + (at - start), static_cast<size_t>(n));
        at += n;
    }
    while (at < to && !sourceEnded_) {
        const int32_t n = source_.Read(out + at, static_cast<int32_t>(to - at));
        if (n <= 0) {
            sourceEnded_ = true;
            break;
        }
        checksum_ = settings_.useCrc32 ? UpdateCrc32(checksum_, out + at, static_cast<size_t>(n))
                                       : UpdateAdler32(checksum_, out + at, static_cast<size_t>(n));
        at += n;
        readEnd_ = at;
    }
    return at;
}

TAbDfParseJob* TAbDfSegmentParse::Acquire() {
    TAbDfParseJob* job = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Reap();
        if (free_.empty()) {
            jobs_.push_back(std::make_unique<TAbDfParseJob>());
            free_.push_back(jobs_.back().get());
        }
        job = free_.back();
        free_.pop_back();
    }
    job->Reset();
    return job;
}

// The job's results and bytes are needed no more; a job still waiting is
// taken off the queue, one being parsed is used again once it is done.
void TAbDfSegmentParse::Retire(TAbDfParseJob* job) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto queued = std::find(queue_.begin(), queue_.end(), job);
    if (queued != queue_.end()) {
        queue_.erase(queued);
        Recycle(job);
    } else if (job->done) {
        Recycle(job);
    } else {
        retired_.push_back(job);
    }
}

// Recycles the given-up jobs whose parse has ended; under the lock.
void TAbDfSegmentParse::Reap() {
    for (size_t i = 0; i < retired_.size();) {
        if (retired_[i]->done) {
            Recycle(retired_[i]);
            retired_[i] = retired_.back();
            retired_.pop_back();
        } else {
            ++i;
        }
    }
}

// A job no worker touches goes back to the pool, its data buffer too.
void TAbDfSegmentParse::Recycle(TAbDfParseJob* job) {
    ReleaseData(job);
    free_.push_back(job);
}

void TAbDfSegmentParse::ReleaseData(TAbDfParseJob* job) {
    if (job->data != nullptr) freeBuffers_.push_back(job->data);
    job->data = nullptr;
}

TAbDfParseJob* TAbDfSegmentParse::MakeJob(int64_t start, TAbDfPending state, bool fresh, int64_t segmentEnd) {
    TAbDfParseJob* job = Acquire();
    job->start = start;
    job->state = state;
    job->headEnd = fresh ? start + joinSpan_ : start;
    job->segmentEnd = segmentEnd;
    const int64_t stopAt = segmentEnd + joinSpan_;
    const int64_t need = stopAt + maxMatch_ + kDataMargin;
    job->dataStart = std::max(firstOffset_, start - settings_.windowSize);
    job->dataEnd = Fill(*job, job->dataStart, need);
    newest_ = job;
    if (job->dataEnd < need) {  // the source ends within reach: parse to its end
        lastMade_ = true;
    } else {
        job->stopAt = stopAt;
    }
    return job;
}

// Makes segment jobs ahead while at most kWorkers data buffers are in use,
// so that at most kWorkers + 1 are: one for each worker's job and one for
// the job that waits for the first worker to be free (or for the job whose
// tokens are being taken, while later jobs may still copy from it).
void TAbDfSegmentParse::TopUp() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Reap();
    }
    while (!lastMade_ && fresh_.size() < kSegmentsAhead &&
           (fresh_.empty() || buffers_.size() - freeBuffers_.size() <= static_cast<size_t>(kWorkers))) {
        const int64_t start = Boundary(nextSegment_);
        ++nextSegment_;
        TAbDfParseJob* job = MakeJob(start, TAbDfPending{}, true, Boundary(nextSegment_));
        fresh_.push_back(job);
        Hand(job, false);
    }
}

void TAbDfSegmentParse::Hand(TAbDfParseJob* job, bool first) {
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
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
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

void TAbDfSegmentParse::WorkerLoop(int index) {
    // One window per worker, for all its jobs; the first worker has the
    // calling loop's.
    std::unique_ptr<TAbDfInputWindow> own;
    TAbDfInputWindow* window = index == 0 ? &window_ : nullptr;
    for (;;) {
        TAbDfParseJob* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workCv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = queue_.front();
            queue_.pop_front();
        }
        try {
            if (window == nullptr) {
                own = std::make_unique<TAbDfInputWindow>(settings_.windowSize, settings_.chainLimit,
                                                         settings_.deflate64);
                window = own.get();
            }
            ParseJob(*job, *window, settings_, stop_);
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
inline void TAbDfSegmentParse::Reach(int64_t position) {
    if (((position - firstOffset_) & 4095) == 0) Report(position);
}

void TAbDfSegmentParse::Report(int64_t position) {
    if (progressHandler_ && sourceSize_ > 0) progressHandler_(RoundedPercent(position - firstOffset_, sourceSize_));
}

// The one-core loop moves one position when it searches a position that
// ends as a literal or starts a match, and moves to the end of a match when
// it takes it; the final bytes of the source are taken without a move, the
// final held-back match without its second move.
void TAbDfSegmentParse::Take(const TAbDfParseJob& job, size_t from, size_t to) {
    Assert(from <= to && to <= job.tokens.size(), "ParseRestInSegments: tokens taken out of order");
    // The job's own figures and the taking state in locals: the block
    // writer and the progress handler cannot change them.
    const uint32_t* const tokens = job.tokens.data();
    const size_t loopTokens = job.Last() ? job.loopTokens : to;
    const size_t lastTurnTokens = job.Last() ? job.lastTurnTokens : to;
    int64_t position = position_;
    bool cut = cut_;
    bool firstStep = !skipFirstStep_;
    if (from < to) skipFirstStep_ = false;
    for (size_t i = from; i < to; ++i) {
        const uint32_t token = tokens[i];
        if (cut) {
            writeBlock_(false);
            lz_.Clear(position);
            cut = false;
        }
        const bool loopToken = i < loopTokens;
        bool full;
        bool joined = false;
        if ((token & 0xFFFF) == 0) {
            full = lz_.PutLiteral(static_cast<uint8_t>(token >> 16));
            joined = (token & kJoinedLiteral) != 0;
            ++position;
            if (loopToken && firstStep) Reach(position);
        } else {
            const int32_t length = static_cast<int32_t>(token & 0xFFFF) + 1;
            full = lz_.PutLengthDistance(length, static_cast<int32_t>(token >> 16) + 1);
            if (firstStep) Reach(position + 1);
            position += length;
            if (loopToken) Reach(position);
        }
        firstStep = true;
        // A turn follows unless a match shares this one, or this was the
        // source's last turn.
        cut = full && !joined && i < lastTurnTokens;
    }
    position_ = position;
    cut_ = cut;
}

// Makes the job that continues the calling loop's parse at the hand-over
// and sets it going: on the workers, or here when too little is left to
// share.
TAVZIP_FORCE_INLINE void TAbDfSegmentParse::Begin(TAbDfPending pending) {
    // The position already moved past the first byte of a held-back match.
    skipFirstStep_ = pending.pending;
    position_ = origin_ - (pending.pending ? 1 : 0);
    current_ = MakeJob(origin_, pending, false, Boundary(1));
    if (current_->Last()) {
        ParseJob(*current_, window_, settings_, stop_);
        current_->done = true;
    } else {
        StartWorkers();
        Hand(current_, true);
        TopUp();
    }
}

// The first turn in a's tail and b's head at which both parses stand at
// the same position with the same pending match: its marks are a.tail[i]
// and b.head[j]. False when the parses do not meet there.
TAVZIP_FORCE_INLINE bool FindJoin(const TAbDfParseJob& a, const TAbDfParseJob& b, size_t& i, size_t& j) {
    i = 0;
    j = 0;
    while (i < a.tail.size() && j < b.head.size()) {
        const TAbDfTurnMark& x = a.tail[i];
        const TAbDfTurnMark& y = b.head[j];
        if (x.position < y.position) ++i;
        else if (y.position < x.position) ++j;
        else if (x.state.SameAs(y.state)) return true;
        else {
            ++i;
            ++j;
        }
    }
    return false;
}

// Takes the current job's tokens from from up to the join at its tail mark
// i, and goes on with the next segment's job after its head mark j. Returns
// the next segment's first token still to take.
TAVZIP_FORCE_INLINE size_t TAbDfSegmentParse::JoinNext(size_t from, size_t i, size_t j) {
    TAbDfParseJob* const next = fresh_.front();
    Take(*current_, from, current_->tail[i].tokenCount);
    fresh_.pop_front();
    Retire(current_);
    current_ = next;
    if (current_ != newest_) ReleaseData(current_);
    return next->head[j].tokenCount;
}

// The parses did not meet: takes the rest of the current job's tokens and
// continues its parse, which is the right one, from where it stopped, as a
// job of its own; segments that start before that are of no use any more.
// Returns the new job's first token to take.
TAVZIP_FORCE_INLINE size_t TAbDfSegmentParse::ContinueAlone(size_t from) {
    Take(*current_, from, current_->tokens.size());
    const TAbDfTurnMark end = current_->end;
    while (!fresh_.empty() && fresh_.front()->start <= end.position) {
        dropped_.push_back(fresh_.front());
        fresh_.pop_front();
    }
    const int64_t index = (end.position - origin_) / segmentSize_ + 1;
    if (nextSegment_ < index && fresh_.empty()) nextSegment_ = index;
    const int64_t segmentEnd = fresh_.empty() ? Boundary(nextSegment_) : fresh_.front()->start;
    TAbDfParseJob* const previous = current_;
    current_ = MakeJob(end.position, end.state, false, segmentEnd);
    Retire(previous);
    for (TAbDfParseJob* job : dropped_) Retire(job);
    dropped_.clear();
    Hand(current_, true);
    return 0;
}

uint32_t TAbDfSegmentParse::Run(TAbDfPending pending) {
    Begin(pending);
    size_t from = 0;
    for (;;) {
        Wait(*current_);
        if (current_->Last()) {
            Take(*current_, from, current_->tokens.size());
            break;
        }
        // Later jobs take their bytes from the job made last, and a parse
        // that continues after a failed join from the next segment's job.
        if (current_ != newest_) ReleaseData(current_);
        // The tokens before the first turn that may join the next segment
        // are taken while that segment's parse runs.
        const size_t sure = current_->tail.empty() ? current_->tokens.size() : current_->tail.front().tokenCount;
        Take(*current_, from, sure);
        from = sure;
        Assert(!fresh_.empty() && fresh_.front()->start == current_->segmentEnd,
               "ParseRestInSegments: the next segment is missing");
        Wait(*fresh_.front());
        size_t i = 0;
        size_t j = 0;
        from = FindJoin(*current_, *fresh_.front(), i, j) ? JoinNext(from, i, j) : ContinueAlone(from);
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
