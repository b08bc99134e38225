/*
 * Encodes one text line as quoted-printable pieces. Tokens are placed whole, either a literal byte
 * or "=XX", and a new piece starts when the next token would pass 75 characters.
 */
#include "mail/quoted_printable.h"

namespace tavzip {

std::vector<std::string> EncodeQuotedPrintableLine(const std::string& line) {
    static const char* const kHex = "0123456789ABCDEF";
    constexpr size_t kMaxPiece = 75;  // and the "=" of the soft break
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool blank = c == ' ' || c == '\t';
        // A blank is literal only when more follows, so a trailing one becomes =20 or =09.
        const bool literal = (c >= 33 && c <= 126 && c != '=') || (blank && i + 1 < line.size());
        const std::string token = literal ? std::string(1, line[i]) : std::string{'=', kHex[c >> 4], kHex[c & 15]};
        // With "=" appended a piece stays within 76. For example, 80 "a" bytes give 75 plus "=",
        // then 5.
        if (current.size() + token.size() > kMaxPiece) {
            lines.push_back(current + "=");
            current.clear();
        }
        current += token;
    }
    // An empty line still yields one empty piece.
    lines.push_back(current);
    return lines;
}

}  // namespace tavzip
