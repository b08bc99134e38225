// Console view and services.

#include "cli/console_view.h"

#include <ostream>

#include "platform/terminal_prompt.h"

namespace tavzip::cli {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Appends the low digits hex digits of value to prefix, most significant first: HexEscape("\\x",
// 0x1B, 2) takes shifts 4 then 0 and gives "\x1B".
std::string HexEscape(const char* prefix, unsigned value, int digits) {
    std::string out = prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
    return out;
}

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are not one.
size_t Utf8Sequence(const std::string& text, size_t i, unsigned& codePoint) {
    // Returns the sequence length and sets codePoint, or returns 0 when the bytes at i are not a
    // valid UTF-8 sequence.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    size_t length = 0;
    unsigned minimum = 0;
    // Lead bytes C0, C1 and F5 to FF never start a valid sequence, so they fall to the else and
    // yield 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    else return 0;
    // A sequence cut off by the end of the text counts as invalid.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        // Each continuation byte must have the form 10xxxxxx. Its low six bits are shifted into
        // the code point.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and the
    // UTF-16 surrogates.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string TConsoleView::ConsoleText(const std::string& text, bool oneLine) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // CR LF becomes one line end and CR CR a blank line. ++i consumes the second character, so
        // "a\r\nb" gives "a\nb".
        if (!oneLine && c == '\r' && (next == '\n' || next == '\r')) {
            out += next == '\r' ? "\n\n" : "\n";
            ++i;
        } else if ((c == '\n' && !oneLine) || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += HexEscape("\\x", c, 2);  // ESC and its kin never reach the terminal
        } else {
            unsigned codePoint = 0;
            const size_t length = Utf8Sequence(text, i, codePoint);
            if (length == 0) {
                out += HexEscape("\\x", c, 2);  // not UTF-8: a lone byte could act as a control
            } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
                out += HexEscape("\\u", codePoint, 4);  // the C1 controls (CSI, OSC...)
                // Skips the continuation bytes; the loop's ++i then moves past the last one.
                i += length - 1;
            } else {
                out.append(text, i, length);
                i += length - 1;
            }
        }
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void TConsoleView::Flush(bool failed) {
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Only the last message of a failed command is forced to standard error: with three
        // messages, index 2 goes there and the others follow IsError.
        const bool toErr = pending_[i].IsError || (failed && i + 1 == pending_.size());
        (toErr ? err_ : out_) << ConsoleText(pending_[i].Text) << '\n';
    }
    // Clearing the messages means a later Flush does not print them again.
    pending_.clear();
    out_.flush();
    err_.flush();
}

// Unlike the Show* messages, this is printed at once rather than queued, and std::endl flushes it.
void TConsoleView::Error(const std::string& text) { err_ << "tavzip-cli: " << ConsoleText(text) << std::endl; }

void TConsoleView::Info(const std::string& text) { out_ << ConsoleText(text, true) << std::endl; }

// Reports the given folder as both the selection and the choice, and always answers as if OK were
// pressed.
bool TGivenFolderBrowser::Execute() {
    SelectionChanged(folder_);
    SetChosenFolder(folder_);
    return true;
}

// An empty optional means the value could not be obtained. Each failure prints its own error and
// returns false with user and password left untouched.
bool TConsoleCredentials::GetCredentials(std::string& user, std::string& password) {
    std::optional<std::string> name = user_;
    if (!name) name = PromptOnTerminal("Mail user name: ", true);
    if (!name) {
        view_.Error("the mail server needs a login: give --user NAME (no terminal to ask on)");
        return false;
    }
    std::optional<std::string> secret =
        passwordFromStdin_ ? ReadStandardInputLine() : PromptOnTerminal("Mail password for " + *name + ": ", false);
    if (!secret) {
        view_.Error(passwordFromStdin_ ? "no password on standard input"
                                       : "the mail server needs a password: use --password-stdin (no terminal to ask on)");
        return false;
    }
    // The dialog's OK button needs both fields filled.
    if (!TAuthenticateRules::OkEnabled(*name, *secret)) {
        view_.Error("the user name and the password must not be empty");
        return false;
    }
    user = *name;
    password = *secret;
    return true;
}

}  // namespace tavzip::cli
