/*
 * Parses and writes address text. SetText splits one address into Name and Address. SetAddressText
 * cuts a list text into pieces and parses each with SetText. The Format functions build the header
 * form, quoting plain names and passing the others to EncodeHeaderText.
 */
#include "mail/email_address.h"

#include "mail/errors.h"
#include "mail/text_util.h"

namespace tavzip {

namespace {

// Display-name bytes that must be encoded rather than quoted.
const std::string kAddressSpecials = "\"(),.:;<>@[]\\";

// Escapes each backslash and double quote, so Jo"e becomes "Jo\"e".
std::string QuoteName(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Removes surrounding double quotes and backslash escapes.
std::string Unquote(const std::string& text) {
    std::string s = Trim(text);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

bool NameNeedsEncoding(const std::string& name) {
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Only control bytes and bytes from 127 up decide this; specials alone lead to quoting.
        if (c < 32 || c >= 127) return true;
    }
    return false;
}

}  // namespace

std::string TIdEMailAddressItem::Text() const {
    if (Name.empty()) return Address;
    return QuoteName(Name) + " <" + Address + ">";
}

void TIdEMailAddressItem::SetText(const std::string& text) {
    Name.clear();
    Address.clear();
    const std::string s = Trim(text);
    // The opening angle bracket outside quotes.
    bool quoted = false;
    size_t open = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        // The byte after a backslash is skipped, so an escaped quote does not toggle quoted.
        if (s[i] == '\\') { ++i; continue; }
        if (s[i] == '"') quoted = !quoted;
        else if (s[i] == '<' && !quoted) { open = i; break; }
    }
    if (open != std::string::npos) {
        const size_t close = s.find('>', open);
        Name = Unquote(s.substr(0, open));
        Address = Trim(s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
        if (close != std::string::npos && s.find('@', close) != std::string::npos)
            throw EIdEmailParseError("@ Outside address");
        return;
    }
    const size_t paren = s.find('(');
    if (paren != std::string::npos) {
        const size_t closeParen = s.rfind(')');
        Address = Trim(s.substr(0, paren));
        Name = Trim(s.substr(paren + 1, closeParen == std::string::npos || closeParen < paren
                                            ? std::string::npos
                                            : closeParen - paren - 1));
        return;
    }
    Address = s;
}

void SetAddressText(TIdEMailAddressList& list, const std::string& text) {
    list.Clear();
    if (Trim(text).empty()) return;
    // Text with no blanks, quotes, comments or separators is a single address and skips the
    // splitting scan.
    if (text.find_first_of(":;(\",\t ") == std::string::npos) {
        list.Add().SetText(text);
        return;
    }
    std::vector<std::string> pieces;
    std::string current;
    bool quoted = false;
    int comment = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Escape pairs are copied whole, so an escaped comma, quote or parenthesis neither splits
        // nor changes state.
        if (c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        // Quotes count only outside comments, and parentheses only outside quotes; comments may
        // nest.
        if (c == '"' && comment == 0) quoted = !quoted;
        else if (c == '(' && !quoted) ++comment;
        else if (c == ')' && !quoted && comment > 0) --comment;
        else if ((c == ',' || c == ';') && !quoted && comment == 0) {
            pieces.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    pieces.push_back(current);
    for (const auto& piece : pieces) {
        TIdEMailAddressItem item;
        item.SetText(piece);
        const std::string combined = item.Text();
        if (Trim(combined).empty() || combined == "<>") continue;
        list.Items.push_back(item);
    }
}

void TIdEMailAddressList::SetAddressText(const std::string& text) { tavzip::SetAddressText(*this, text); }

std::string FormatAddressItem(const TIdEMailAddressItem& item, char encoding, TTransfer transfer,
                              const std::string& charSet) {
    if (item.Name.empty()) return item.Address;
    // Encoded names also get the address specials, so a word holding one of them is encoded too.
    const std::string namePart = NameNeedsEncoding(item.Name)
                                     ? EncodeHeaderText(item.Name, kAddressSpecials, encoding, transfer, charSet)
                                     : QuoteName(item.Name);
    return namePart + " <" + item.Address + ">";
}

std::string FormatAddressList(const TIdEMailAddressList& list, char encoding, TTransfer transfer,
                              const std::string& charSet) {
    std::string out;
    for (const auto& item : list.Items) {
        if (!out.empty()) out += ", ";
        out += FormatAddressItem(item, encoding, transfer, charSet);
    }
    return out;
}

}  // namespace tavzip
