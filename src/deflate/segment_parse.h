#pragma once

#include <cstdint>

namespace tavzip {

struct TAbDfSegmentLayout {
    int32_t segmentSize;
    int32_t joinSpan;
};

TAbDfSegmentLayout CurrentSegmentLayout();

class TAbDfSegmentLayoutScope {
public:
    TAbDfSegmentLayoutScope(int32_t segmentSize, int32_t joinSpan);
    ~TAbDfSegmentLayoutScope();
    TAbDfSegmentLayoutScope(const TAbDfSegmentLayoutScope&) = delete;
    TAbDfSegmentLayoutScope& operator=(const TAbDfSegmentLayoutScope&) = delete;

private:
    TAbDfSegmentLayout saved_;
};

}  // namespace tavzip
