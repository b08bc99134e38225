#include "deflate/segment_parse.h"

#include <atomic>

namespace tavzip {
namespace {
std::atomic<int32_t> gSegmentSize{0};
std::atomic<int32_t> gJoinSpan{0};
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

}  // namespace tavzip
