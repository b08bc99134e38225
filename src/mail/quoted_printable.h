// Quoted-printable (RFC 2045, 6.7) for the text part of a message: every
// byte outside printable ASCII, every "=" and a blank at the end of a line
// becomes "=" and two hexadecimal digits, and a line longer than 76
// characters is broken with soft line breaks ("=" at the end of a piece),
// which a reader joins again. So the bytes of a body in any charset, and
// lines of any length, arrive as they were written.
#pragma once

#include <string>
#include <vector>

namespace tavzip {

// The encoded lines of one text line (at least one, each at most 76
// characters without CR LF).
std::vector<std::string> EncodeQuotedPrintableLine(const std::string& line);

}  // namespace tavzip
