// A buffered reader of text lines over any TStream.
//
// A line ends at a line feed, a carriage return, or a carriage return and a
// line feed, so files written with any of the three conventions read alike;
// the end is not part of the line. A last line without an end is still a
// line, so "a\nb" is two lines and "a\n" is one. The reader pulls the stream in blocks of kTextBufferSize
// bytes and never seeks, so it works on any readable stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace tavzip {

class TStAnsiTextStream {
public:
    static constexpr int32_t kTextBufferSize = 4096;

    // Reads from stream, which must outlive the reader; the reader does not own it.
    explicit TStAnsiTextStream(TStream& stream);

    // True when no further character can be read. May read the next block.
    bool AtEndOfStream();
    // The next line without its end. At the end of the stream: empty text.
    // At most maxLength characters are kept; the rest of a longer line is
    // read past and dropped, so a line never costs more memory than that.
    // A failing stream read passes its exception on.
    std::string ReadLine(size_t maxLength = std::string::npos);

private:
    bool Fill();  // refills the buffer; false at the end of the stream

    TStream& stream_;
    std::vector<char> buffer_;
    size_t position_ = 0;
    size_t length_ = 0;
    bool ended_ = false;
};

}  // namespace tavzip
