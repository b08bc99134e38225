// A real file whose reads fail, for tests of how read errors reach the
// caller: the process's own memory file (/proc/self/mem) read across two
// readable pages into one that cannot be read. The host returns the readable bytes
// and then fails with EIO, every time, with no fake in between.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_stream.h"

namespace tavzip::testing {

class TFailingRead {
public:
    TFailingRead();
    ~TFailingRead();
    TFailingRead(const TFailingRead&) = delete;
    TFailingRead& operator=(const TFailingRead&) = delete;

    // Bytes that read back before the failure, and what they hold.
    int32_t Readable() const { return readable_; }
    const uint8_t* Bytes() const { return base_; }
    // The memory file as a file stream standing at the first readable byte.
    // Needs a drive table with C: at the host's root (TTempDrive makes one).
    std::unique_ptr<TFileStream> Open() const;
    static const char* const FileName;  // "C:\proc\self\mem"

private:
    uint8_t* base_ = nullptr;
    int32_t readable_ = 0;
    size_t size_ = 0;
};

}  // namespace tavzip::testing
