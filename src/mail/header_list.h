// TIdHeaderList: header lines ("Name: value" plus continuation lines that
// begin with a space or TAB), and the three operations on it: setting a value
// (with folding), reading a value (with unfolding) and the line wrapper.
//
// Folding: SetHeaderValue builds "Name: value", wraps it at FoldLength with
// WrapHeaderLine (break text CR LF + space; breaks after TAB, space, comma;
// never inside double quotes), cuts the result at every CR LF and stores the
// pieces with their trailing blanks removed. A piece that is empty after that
// removal is dropped: an empty line would end the header section early. Such
// a piece arises when an encoded header text already carries its own
// CR LF TAB continuation (encoded words longer than a line) and the wrapper
// then breaks at that TAB, leaving a piece holding only the TAB.
#pragma once

#include <string>
#include <vector>

namespace tavzip {

class TIdHeaderList {
public:
    std::vector<std::string> Lines;
    std::string NameValueSeparator = ": ";
    bool UnfoldLines = true;  // unfold on read
    bool FoldLines = true;    // fold on write
    int FoldLength = 78;

    size_t Count() const { return Lines.size(); }
    void Add(const std::string& line) { Lines.push_back(line); }
    void Clear() { Lines.clear(); }
    // Index of the first line carrying name (case-blind), or -1.
    int IndexOfName(const std::string& name) const;
};

// Sets (or, for an empty value, removes) the header name, in place of the
// first line with that name, else appended.
void SetHeaderValue(TIdHeaderList& list, const std::string& name, const std::string& value);
// The value of the header name, continuation lines joined; empty when absent.
std::string GetHeaderValue(const TIdHeaderList& list, const std::string& name);

// Wraps line after the last break character before column, inserting
// breakText; text already holding breakText keeps its break there. Quoted
// text is never cut, nor is a single word longer than column.
std::string WrapHeaderLine(const std::string& line, const std::string& breakText,
                           const std::string& breakChars, int column);

}  // namespace tavzip
