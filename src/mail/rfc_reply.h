// TIdRFCReply: one numeric server reply ("250-first", "250 last") split into
// its code and its text lines.
//
// The code is taken from the first line only: its first four characters,
// trimmed, with a continuation "-" in the fourth place dropped; a code that is
// not a number reads as 0 but keeps its text in TextCode. Each text line is
// the line from its fifth character on, empty for shorter lines.
#pragma once

#include <string>
#include <vector>

namespace tavzip {

class TIdRFCReply {
public:
    int NumericCode = 0;
    std::vector<std::string> Text;
    std::string TextCode;
    // Lines the reader read but did not keep (a reply longer than it keeps).
    size_t LinesLeftOut = 0;

    void Clear();
    // Parses the kept lines of one reply (at least one line).
    void ParseLines(const std::vector<std::string>& lines);
};

}  // namespace tavzip
