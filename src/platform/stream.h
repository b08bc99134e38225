// The one byte-stream abstraction of the program.
//
// Every producer and consumer of bytes (file streams, memory streams, the
// paged swap stream, the archive file stream, the compressor and the zip
// writer) meets through TStream: Read and Write move up to `count` bytes and
// return how many moved; Seek takes an origin 0 (from the start), 1 (from the
// current position) or 2 (from the end). ReadBuffer and WriteBuffer are the
// all-or-nothing forms that raise EReadError / EWriteError on a short count.
//
// The contract every stream keeps: Read returns fewer bytes than asked only
// at the end of the stream, and a stream that cannot read or write raises
// (EReadError / EWriteError with the host's reason) instead of returning a
// short count. So a caller may take a short read for the end, and only that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavzip {

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Moves up to count bytes into buffer; returns the number moved, fewer
    // than count only at the end (0 there). A failure raises.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Moves up to count bytes from buffer; returns the number moved.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    // The size query: by default measured by seeking to the end and back.
    virtual int64_t Size();
    // Sets the size (grow or truncate); streams that cannot do it raise.
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t position) { Seek(position, soFromBeginning); }

    // Raise EReadError / EWriteError when fewer than count bytes move.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);

    // Copies count bytes from source's current position; count 0 copies the
    // whole source from its start. Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream held wholly in memory; grows on write.
class TMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t newSize) override;

    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }
    std::string AsString() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

}  // namespace tavzip
