/*
 * Joins lines, each followed by CR LF; an empty list yields an empty string.
 */
#include "mail/text_util.h"

namespace tavzip {

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::string r;
    for (const auto& line : lines) {
        r += line;
        r += "\r\n";
    }
    return r;
}

}  // namespace tavzip
