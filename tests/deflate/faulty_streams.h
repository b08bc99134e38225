// Streams that fail the way real ones do, for the deflate tests of how
// read and write failures reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_error.h"
#include "platform/stream.h"

namespace tavzip::testing {

// A memory stream with room for a fixed number of bytes in total, like a
// file on a disk that fills up. A write that does not fit stores what fits
// and then, as the file stream does, raises EWriteError with the host's
// reason; with shortCounts it returns the short count instead, as a stream
// that reports rather than raises.
class TCappedStream : public TMemoryStream {
public:
    static constexpr const char* kFullMessage = "Write error in file \"T:\\full.bin\": No space left on device";

    explicit TCappedStream(int32_t room, bool shortCounts = false) : room_(room), shortCounts_(shortCounts) {}
    int32_t Write(const void* buffer, int32_t count) override {
        const int32_t n = count < room_ ? count : room_;
        room_ -= n;
        const int32_t written = n > 0 ? TMemoryStream::Write(buffer, n) : 0;
        if (n < count && !shortCounts_) throw EWriteError(kFullMessage);
        return written;
    }

private:
    int32_t room_;
    bool shortCounts_;
};

// A memory stream whose reads fail after the first `goodReads`.
class TFailingReads : public TMemoryStream {
public:
    explicit TFailingReads(int goodReads) : goodReads_(goodReads) {}
    int32_t Read(void* buffer, int32_t count) override {
        if (goodReads_-- <= 0) throw EReadError("Stream read error");
        return TMemoryStream::Read(buffer, count);
    }

private:
    int goodReads_;
};

}  // namespace tavzip::testing
