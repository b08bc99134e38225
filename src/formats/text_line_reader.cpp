// Text-line reader: a fixed block buffer refilled on demand. A line may span
// any number of blocks; its characters are gathered block piece by block
// piece with one search for a line end per piece. A CR ends the line at
// once; an LF right after it, also one that starts the next block, belongs
// to the same line end.

#include "formats/text_line_reader.h"

#include <algorithm>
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

std::string TStAnsiTextStream::ReadLine(size_t maxLength) {
    std::string line;
    const auto keep = [&line, maxLength](const char* from, size_t count) {
        if (line.size() < maxLength) line.append(from, std::min(count, maxLength - line.size()));
    };
    for (;;) {
        if (position_ >= length_ && !Fill()) break;
        const char* start = buffer_.data() + position_;
        const size_t available = length_ - position_;
        const char* end = std::find_if(start, start + available, [](char c) { return c == '\n' || c == '\r'; });
        const size_t count = static_cast<size_t>(end - start);
        keep(start, count);
        position_ += count;
        if (count == available) continue;
        ++position_;
        // A CR may be followed by its LF, also first in the next block.
        if (*end == '\r' && (position_ < length_ || Fill()) && buffer_[position_] == '\n') ++position_;
        break;
    }
    return line;
}

}  // namespace tavzip
