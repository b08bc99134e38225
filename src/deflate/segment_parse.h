// The match loop on two cores, with the tokens of the one-core loop.
//
// The source is cut into segments of a fixed size from the position where
// the loop hands over. Worker threads parse each segment on its own copy of
// the data: from the segment start with nothing pending, after entering the
// W bytes before it into a fresh hash (which makes the search there exactly
// what it is in one long run, see input_window.h), and on past the segment
// end for a join span. Two parses that stand at the same position with the
// same pending match make the same tokens from there on, so a segment's
// parse is joined to the next segment's at the first turn in the join span
// where both stand alike: the tokens before it come from the first parse,
// those after it from the second. Parses of real data meet within a few
// tokens. When they do not meet within the span, the parse that is known
// to be right continues from where it stopped, as a job of its own, and
// the next segment's parse is dropped.
//
// The calling thread reads the source (in order, taking the checksum),
// hands out the jobs, and takes the joined tokens in order: it cuts blocks
// where the one-core loop would (after a token that fills the block, when
// another turn follows), writes them, and reports progress at the same
// counts of positions passed. Stored blocks are read again from the source
// on the calling thread. The output and the progress reports are the ones
// of the one-core loop; an exception from a worker, the source or the
// progress handler stops the workers and passes on.
//
// Memory stays flat, whatever the source's size: a segment is 352 KiB, at
// most two segments are parsed at a time, one per worker, and the data of
// a third waits for the first worker to be free while the calling thread
// takes the tokens of a fourth (whose data has gone back by then, see
// below): three data buffers are in use. The calling thread reads each
// source byte once, straight into the data buffer of the job that searches
// it; only the bytes a job shares with the one before it (the W bytes
// before its start and the join span after its end) are copied, from the
// job made last. A worker's window searches the job's buffer in place (no
// copy, no slide) and keeps its tables from job to job; the first worker
// has the calling loop's window, which is idle while the parse runs. Jobs,
// their token and mark vectors and the data buffers go back to pools and
// are used again with the capacity they have, so a parse in its steady
// state allocates nothing and faults no new pages in. A job's data buffer
// goes back as soon as its parse is done and no later job can copy from it
// (a parse that continues after a failed join copies from the next
// segment's job, which covers the same bytes), and a further job is made
// only while fewer than three buffers are in use.
#pragma once

#include <cstdint>
#include <functional>

#include "deflate/deflate_helper.h"
#include "deflate/input_window.h"
#include "deflate/lazy_step.h"
#include "deflate/lz_stream.h"
#include "platform/stream.h"

namespace tavzip {

struct TAbDfSegmentLayout {
    int32_t segmentSize;  // 0: the built-in layout
    int32_t joinSpan;     // 0: parses are never joined
};

// Segments of 352 KiB, joined within 1024 bytes: parses of real data meet
// within a few tokens, and the span is parsed twice.
constexpr TAbDfSegmentLayout kBuiltInSegmentLayout{352 * 1024, 1024};

// The layout in force: the built-in one unless a scope has set another.
TAbDfSegmentLayout CurrentSegmentLayout();

// Sets another layout for its lifetime (segment size 0: back to the
// built-in one; below 0: the loop stays on one core). A set layout also
// makes the segment parse run where the machine has a single core, so that
// tests cross many joins on small data.
class TAbDfSegmentLayoutScope {
public:
    TAbDfSegmentLayoutScope(int32_t segmentSize, int32_t joinSpan);
    ~TAbDfSegmentLayoutScope();
    TAbDfSegmentLayoutScope(const TAbDfSegmentLayoutScope&) = delete;
    TAbDfSegmentLayoutScope& operator=(const TAbDfSegmentLayoutScope&) = delete;

private:
    TAbDfSegmentLayout saved_;
};

// Whether the loop should hand over to the segment parse: when a segment
// size is set, or by default when the process may run on two processors.
bool SegmentParseWanted();

struct TAbDfLoopSettings {
    int32_t windowSize;
    int32_t chainLimit;
    int32_t sufficientLength;
    int32_t lazyMatchLimit;
    bool deflate64;
    bool useCrc32;
};

// Continues the match loop at the window's current position (a turn's
// start, with the block not full) to the end of the source, and writes the
// final block. writeBlock(final) writes lz's tokens as a block. Returns the
// final checksum of the whole source.
uint32_t ParseRestInSegments(TStream& source, TAbDfInputWindow& window, TAbDfLZStream& lz,
                             const TAbDfLoopSettings& settings, TAbDfPending pending,
                             const TAbProgressHandler& progressHandler, int32_t sourceSize,
                             const std::function<void(bool final)>& writeBlock);

}  // namespace tavzip
