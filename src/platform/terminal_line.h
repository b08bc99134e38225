// The line assembly under the terminal prompt and the standard input reader
// of both hosts: characters are taken one at a time, so that nothing beyond
// the line is consumed. Used inside this layer only.
#pragma once

#include <optional>
#include <string>

namespace tavzip {

// Reads characters with readOne (true with the next character, false at the
// end of the input or on a failure) up to a line feed: the line without its
// end (LF or CR LF), nullopt when no character came at all.
template <class Char, class ReadOne>
std::optional<std::basic_string<Char>> ReadLineWith(ReadOne readOne) {
    std::basic_string<Char> line;
    bool any = false;
    Char c{};
    while (readOne(c)) {
        any = true;
        if (c == Char('\n')) break;
        line += c;
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == Char('\r')) line.pop_back();
    return line;
}

}  // namespace tavzip
