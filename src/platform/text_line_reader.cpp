// Text-line reader: a fixed block buffer refilled on demand. A line may span
// any number of blocks; its characters are gathered block piece by block
// piece with one search for the line feed per piece, and the carriage return
// is dropped only after the whole line has been gathered, so a CR at the end
// of one block followed by LF at the start of the next is handled alike.

#include "platform/text_line_reader.h"

#include <cstring>

namespace tavzip {

TStAnsiTextStream::TStAnsiTextStream(TStream& stream) : stream_(stream), buffer_(kTextBufferSize) {}

bool TStAnsiTextStream::Fill() {
    if (ended_) return false;
    const int32_t n = stream_.Read(buffer_.data(), kTextBufferSize);
    if (n <= 0) {
        ended_ = true;
        position_ = length_ = 0;
        return false;
    }
    position_ = 0;
    length_ = static_cast<size_t>(n);
    return true;
}

bool TStAnsiTextStream::AtEndOfStream() {
    if (position_ < length_) return false;
    return !Fill();
}

std::string TStAnsiTextStream::ReadLine() {
    std::string line;
    for (;;) {
        if (position_ >= length_ && !Fill()) break;
        const char* start = buffer_.data() + position_;
        const size_t available = length_ - position_;
        const void* lf = std::memchr(start, '\n', available);
        if (lf != nullptr) {
            const size_t count = static_cast<size_t>(static_cast<const char*>(lf) - start);
            line.append(start, count);
            position_ += count + 1;
            break;
        }
        line.append(start, available);
        position_ = length_;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace tavzip
