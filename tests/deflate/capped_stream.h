// A memory stream that accepts at most a fixed number of bytes in total, for
// tests of how write failures reach the caller.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace tavzip::testing {

class TCappedStream : public TMemoryStream {
public:
    explicit TCappedStream(int32_t room) : room_(room) {}
    int32_t Write(const void* buffer, int32_t count) override {
        const int32_t n = count < room_ ? count : room_;
        room_ -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int32_t room_;
};

}  // namespace tavzip::testing
