/*
 * Encodes header text as RFC 2047 encoded words and picks the header charset by locale.
 * EncodeHeaderText can first convert Shift-JIS with ToIso2022Jp. It then splits the text into
 * whitespace and words and passes each run of words needing encoding to EncodeRun, which folds
 * long encoded words.
 */
#include "mail/header_coder.h"

#include <algorithm>
#include <cstdint>

#include "mail/coder_3to4.h"

namespace tavzip {

namespace {

bool IsWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool InNeedSet(unsigned char c, const std::string& specials) {
    return c < 32 || c >= 127 || specials.find(static_cast<char>(c)) != std::string::npos;
}

bool NeedsEncoding(const std::string& word, const std::string& specials) {
    for (const char c : word)
        if (InNeedSet(static_cast<unsigned char>(c), specials)) return true;
    return false;
}

// Writes one run as encoded words, continuing on a new folded line whenever
// an encoded word would pass 75 characters.
std::string EncodeRun(const std::string& run, const std::string& specials, char encoding,
                      const std::string& charSet) {
    static constexpr size_t kMaxEncodedWord = 75;
    static const char* const kHex = "0123456789ABCDEF";
    const std::string prefix = "=?" + charSet + "?" + encoding + "?";
    std::string out = prefix;
    // The 2 reserves room for the closing "?=". With the prefix =?ISO-8859-1?Q? (15 characters), a
    // line holds at most 58 payload characters.
    size_t width = prefix.size() + 2;
    auto append = [&](const std::string& piece) {
        // Pieces are added whole, so a Q escape or a base64 group is never split across two
        // encoded words.
        if (width + piece.size() > kMaxEncodedWord) {
            out += "?=\r\n\t" + prefix;
            width = prefix.size() + 2;
        }
        out += piece;
        width += piece.size();
    };
    if (encoding == 'Q') {
        for (const char ch : run) {
            const auto c = static_cast<unsigned char>(ch);
            // '=', '?' and '_' are escaped because they have a meaning inside a Q word. Byte 0xE9
            // gives =E9, and a tab (below 32) gives =09.
            if (InNeedSet(c, specials) || c == '=' || c == '?' || c == '_')
                append(std::string{'=', kHex[c >> 4], kHex[c & 15]});
            else if (c == ' ')
                append("_");
            else
                append(std::string(1, ch));
        }
    } else {
        const TIdEncoderMIME coder;
        // Encoding three bytes at a time lets each base64 group decode on its own, with padding
        // only in the run's last group.
        for (size_t i = 0; i < run.size(); i += 3)
            append(coder.EncodeBytes(run.data() + i, std::min<size_t>(3, run.size() - i)));
    }
    return out + "?=";
}

// Full-width JIS X 0208 codes of the half-width katakana 0xA1..0xDF.
constexpr uint16_t kKatakana[63] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529,
    0x2563, 0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B,
    0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541,
    0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555,
    0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,
};

bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// JIS X 0208 code of a Shift-JIS pair, 0 when the pair is not valid.
uint16_t SjisToJis(unsigned char lead, unsigned char trail) {
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return 0;
    // Leads from 0xE0 are moved down by 0x40 so they continue the rows after 0x9F. Take the pair
    // 0x82 0xA0: row is 1 and j1 is 0x23. A trail of 0x9F or more raises j1 to 0x24 and makes j2
    // 0x22, giving 0x2422.
    unsigned row = (lead >= 0xE0 ? lead - 0x40u : lead) - 0x81u;
    unsigned j1 = row * 2 + 0x21;
    unsigned j2;
    if (trail >= 0x9F) {
        ++j1;
        j2 = trail - 0x7Eu;
    } else {
        // A trail below 0x80 gives trail minus 0x1F (0x40 gives 0x21). From 0x80 up it is one
        // less, stepping over 0x7F, so 0x80 gives 0x60.
        j2 = trail - (trail >= 0x80 ? 0x20u : 0x1Fu);
    }
    // Leads from 0xF0 up give j1 of 0x7F or more and are rejected.
    if (j1 > 0x7E) return 0;
    return static_cast<uint16_t>(j1 << 8 | j2);
}

}  // namespace

THeaderCharset ChooseHeaderCharset(const TSystemLocale& locale) {
    THeaderCharset choice;
    switch (locale.PrimaryLanguage) {
        // Chinese and Korean keep the default B encoding and bit8 transfer.
        case langChinese: choice.CharSet = locale.SubLanguage == 2 ? "GB2312" : "Big5"; break;
        case langJapanese:
            choice.CharSet = "ISO-2022-JP";
            choice.Transfer = iso2022jp;
            break;
        case langKorean: choice.CharSet = "EUC-KR"; break;
        default:
            choice.CharSet = "ISO-8859-1";
            choice.Encoding = 'Q';
            break;
    }
    return choice;
}

THeaderCharset ChooseHeaderCharset() { return ChooseHeaderCharset(SystemLocale()); }

std::string ToIso2022Jp(const std::string& text) {
    std::string out;
    bool inKanji = false;
    auto putJis = [&](uint16_t code) {
        // The escape is written only on entering a double-byte run. The return to ASCII is written
        // before the next ASCII byte or at the end, so the output always ends in ASCII mode.
        if (!inKanji) out += "\x1B$B";
        inKanji = true;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (inKanji) out += "\x1B(B";
            inKanji = false;
            out += static_cast<char>(c);
        } else if (c >= 0xA1 && c <= 0xDF) {
            uint16_t code = kKatakana[c - 0xA1];
            const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            const bool kaToTo = c >= 0xB6 && c <= 0xC4;
            const bool haToHo = c >= 0xCA && c <= 0xCE;
            // A following 0xDE or 0xDF is merged into the character and consumed. The code goes up
            // by 1 or 2 for the ranges tested, and 0xB3 followed by 0xDE maps to 0x2574.
            if (next == 0xDE && (kaToTo || haToHo)) {
                code = static_cast<uint16_t>(code + 1);
                ++i;
            } else if (next == 0xDE && c == 0xB3) {
                code = 0x2574;
                ++i;
            } else if (next == 0xDF && haToHo) {
                code = static_cast<uint16_t>(code + 2);
                ++i;
            }
            putJis(code);
        } else if (IsSjisLead(c) && i + 1 < text.size()) {
            const uint16_t code = SjisToJis(c, static_cast<unsigned char>(text[i + 1]));
            ++i;
            if (code != 0) putJis(code);
        }
        // any other byte has no mapping and is dropped
    }
    if (inKanji) out += "\x1B(B";
    return out;
}

std::string EncodeHeaderText(const std::string& text, const std::string& specials, char encoding,
                             TTransfer transfer, const std::string& charSet, size_t longWord) {
    const std::string source = transfer == iso2022jp ? ToIso2022Jp(text) : text;
    // With '8', the text is returned as it is after any iso2022jp conversion, with no encoded
    // words.
    if (encoding == '8') return source;
    std::string out;
    size_t i = 0;
    const size_t n = source.size();
    // Reads the whitespace run and the word from position p.
    auto nextPiece = [&](size_t p, std::string& white, std::string& word) {
        size_t q = p;
        while (q < n && IsWhite(source[q])) ++q;
        white = source.substr(p, q - p);
        const size_t w = q;
        while (q < n && !IsWhite(source[q])) ++q;
        word = source.substr(w, q - w);
        return q;
    };
    auto needsEncoding = [&](const std::string& word) {
        return (longWord > 0 && word.size() > longWord) || NeedsEncoding(word, specials);
    };
    while (i < n) {
        std::string white, word;
        size_t end = nextPiece(i, white, word);
        out += white;
        // Trailing whitespace is copied before the loop ends.
        if (word.empty()) break;
        i = end;
        if (!needsEncoding(word)) {
            out += word;
            continue;
        }
        std::string run = word;
        for (;;) {
            std::string white2, word2;
            const size_t end2 = nextPiece(i, white2, word2);
            // The loop stops before a word that needs no encoding and leaves i at its whitespace,
            // so the next pass copies that whitespace. Latin-1 "Grüße an Jürgen" with Q and
            // ISO-8859-1 gives =?ISO-8859-1?Q?Gr=FC=DFe?= an =?ISO-8859-1?Q?J=FCrgen?=.
            if (word2.empty() || !needsEncoding(word2)) break;
            run += white2 + word2;
            i = end2;
        }
        out += EncodeRun(run, specials, encoding, charSet);
    }
    return out;
}

}  // namespace tavzip
