// TAbSpanStream: the archive file's own stream.
//
// It wraps a file stream opened with a Windows open mode. A stream opened to
// create or to write only is in writing mode: its writes go to the file, add
// to a running total and report that total against the expected size through
// the progress handler, whose abort makes the write move nothing; it cannot
// seek. Any other mode is reading mode: reads, seeks and size queries go
// straight to the file and writes move nothing. With PassThrough set (the end
// record search sets it) seeks are clamped to the file.
//
// Only single-part archives are written by this system, so the stream never
// splits its output into parts; an archive that would need a second part is
// refused by the save before the file is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace tavzip {

class TFileStream;

enum TAbMediaType : uint8_t { mtRemoveable = 0, mtLocal = 1 };

class TAbSpanStream : public TStream {
public:
    // path must be absolute, else EAbException "Full Path Required". In
    // writing mode the drive's free space must be known unless the file does
    // not exist yet, else EAbException "Invalid Media". Then the file opens
    // with fileMode (platform file errors propagate).
    TAbSpanStream(const std::string& path, uint16_t fileMode, TAbMediaType mediaType, int32_t threshold);
    ~TAbSpanStream() override;
    TAbSpanStream(const TAbSpanStream&) = delete;
    TAbSpanStream& operator=(const TAbSpanStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    bool WritingMode() const { return writing_; }
    TAbMediaType MediaType() const { return mediaType_; }
    int32_t Threshold() const { return threshold_; }
    const std::string& FileName() const { return fileName_; }

    bool PassThrough = false;
    int64_t TotalWritten = 0;
    int64_t TotalExpected = 0;
    // Write progress: percentage of TotalExpected written; set abort to stop.
    std::function<void(uint8_t progress, bool& abort)> OnProgress;

private:
    std::string fileName_;
    bool writing_ = false;
    TAbMediaType mediaType_;
    int32_t threshold_;
    std::unique_ptr<TFileStream> file_;
};

}  // namespace tavzip
