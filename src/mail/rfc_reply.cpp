#include "mail/rfc_reply.h"

#include "mail/text_util.h"

namespace tavzip {

namespace {

// The decimal value of a short code text, or 0 when it is not a number (an
// optional sign followed by at least one digit and nothing else).
int CodeValue(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

void TIdRFCReply::Clear() {
    NumericCode = 0;
    Text.clear();
    TextCode.clear();
    LinesLeftOut = 0;
}

void TIdRFCReply::ParseLines(const std::vector<std::string>& lines) {
    Clear();
    if (lines.empty()) return;
    TextCode = Trim(lines.front().substr(0, 4));
    if (TextCode.size() == 4 && TextCode[3] == '-') TextCode.resize(3);
    if (!TextCode.empty()) NumericCode = CodeValue(TextCode);
    for (const auto& line : lines) Text.push_back(line.size() > 4 ? line.substr(4) : std::string());
}

}  // namespace tavzip
