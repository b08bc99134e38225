/*
 * Keeps a header as lines, where a line starting with a blank or tab continues the one above.
 * IndexOfName finds a header's first line. SetHeaderValue replaces, adds or removes a header with
 * its continuations, folding it through WrapHeaderLine when FoldLines is set. GetHeaderValue reads
 * a value back, joining continuations when UnfoldLines is set.
 */
#include "mail/header_list.h"

#include "mail/text_util.h"

namespace tavzip {

namespace {

bool IsContinuation(const std::string& line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// The name of a header line: its text before the first colon.
std::string NameOf(const std::string& line) {
    const size_t colon = line.find(':');
    return colon == std::string::npos ? line : line.substr(0, colon);
}

// Removes the continuation lines that directly follow index.
void EraseContinuations(std::vector<std::string>& lines, size_t index) {
    size_t end = index + 1;
    while (end < lines.size() && IsContinuation(lines[end])) ++end;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index + 1), lines.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

int TIdHeaderList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (IsContinuation(Lines[i])) continue;
        // Names are trimmed and compared with SameText. The first match wins, so later lines with
        // the same name are never found.
        if (SameText(Trim(NameOf(Lines[i])), name)) return static_cast<int>(i);
    }
    return -1;
}

std::string WrapHeaderLine(const std::string& line, const std::string& breakText,
                           const std::string& breakChars, int column) {
    // Positions are 1-based as in the description of the wrapper; at(p) is
    // the byte at position p.
    const long len = static_cast<long>(line.size());
    auto at = [&](long p) { return line[static_cast<size_t>(p - 1)]; };
    auto isBreakChar = [&](char c) { return breakChars.find(c) != std::string::npos; };
    auto slice = [&](long from, long through) {
        return through < from ? std::string() : line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(through - from + 1));
    };
    long col = 1, pos = 1, lineStart = 1, breakPos = 0;
    bool quoteOpen = false, existingBreak = false;
    std::string result;
    while (pos <= len) {
        const char c = at(pos);
        // A copy of breakText already in the line, outside quotes, forces a break at that point.
        if (!breakText.empty() && c == breakText[0] && !quoteOpen) {
            if (SameText(line.substr(static_cast<size_t>(pos - 1), breakText.size()), breakText)) {
                existingBreak = true;
                pos += static_cast<long>(breakText.size()) - 1;
                breakPos = pos;
            }
        } else if (isBreakChar(c) && !quoteOpen) {
            breakPos = pos;
        } else if (c == '"') {
            quoteOpen = !quoteOpen;
        }
        ++pos;
        ++col;
        // The break comes once col passes column and a break character lies after lineStart. Take
        // "Subject: aa bb cc" with breakText CR LF blank, breakChars blank and column 10. The
        // break falls after the "a" at position 10, giving "Subject: " CR LF blank "aa bb cc".
        if (!quoteOpen && (existingBreak || (col > column && breakPos > lineStart))) {
            col = pos - breakPos;
            // The slice keeps the break character, so the first piece ends in a blank that
            // SetHeaderValue trims later.
            result += slice(lineStart, breakPos);
            if (c != '"') {
                while (pos <= len && (isBreakChar(at(pos)) || at(pos) == '\r' || at(pos) == '\n')) ++pos;
            }
            // No breakText is added after a break that was already in the text, nor when at most
            // one byte is left.
            if (!existingBreak && pos < len) result += breakText;
            lineStart = breakPos + 1;
            existingBreak = false;
        }
    }
    result += slice(lineStart, len);
    return result;
}

void SetHeaderValue(TIdHeaderList& list, const std::string& name, const std::string& value) {
    int index = list.IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) {
            // Continuations are removed first, while index still points at the header.
            EraseContinuations(list.Lines, static_cast<size_t>(index));
            list.Lines.erase(list.Lines.begin() + index);
        }
        return;
    }
    if (index < 0) {
        // A new header goes at the end of the list.
        list.Lines.emplace_back();
        index = static_cast<int>(list.Lines.size()) - 1;
    }
    EraseContinuations(list.Lines, static_cast<size_t>(index));
    const std::string line = name + list.NameValueSeparator + value;
    if (!list.FoldLines) {
        list.Lines[static_cast<size_t>(index)] = line;
        return;
    }
    const std::string wrapped = WrapHeaderLine(line, "\r\n ", "\t ,", list.FoldLength);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = wrapped.find("\r\n", start);
        // Pieces are trimmed on the right and blank pieces are dropped, so the example above gives
        // the lines "Subject:" and " aa bb cc".
        std::string piece = TrimRight(wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    list.Lines.erase(list.Lines.begin() + index);
    list.Lines.insert(list.Lines.begin() + index, pieces.begin(), pieces.end());
}

std::string GetHeaderValue(const TIdHeaderList& list, const std::string& name) {
    const int index = list.IndexOfName(name);
    if (index < 0) return std::string();
    const std::string& line = list.Lines[static_cast<size_t>(index)];
    const size_t colon = line.find(':');
    std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    if (list.UnfoldLines) {
        for (size_t i = static_cast<size_t>(index) + 1; i < list.Lines.size() && IsContinuation(list.Lines[i]); ++i)
            value = Trim(value) + " " + Trim(list.Lines[i]);
    }
    return Trim(value);
}

}  // namespace tavzip
