#include "mail/message_encoder.h"

#include <cstring>

#include "mail/coder_3to4.h"
#include "mail/errors.h"
#include "mail/text_util.h"

namespace tavzip {

namespace {

// Room for any encoded line: a length character (UUE, XXE), the 76
// characters of a full MIME line (a UUE line of 45 bytes has 60), CR LF.
constexpr size_t kLineCapacity = 1 + TIdEncoder3to4::EncodedSize(TIdMessageEncoderMIME::kBytesPerLine) + 2;

// Writes the first length characters of line and CR LF in one write; line
// has room for the two.
void WriteLineTo(TStream& destination, char* line, size_t length) {
    line[length] = '\r';
    line[length + 1] = '\n';
    destination.WriteBuffer(line, static_cast<int32_t>(length + 2));
}

void WriteLineTo(TStream& destination, const std::string& line) {
    const std::string text = line + "\r\n";
    destination.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

// The source is read to its end, and the bytes read must be the size it
// had at the start: a file another program shortens or extends while it is
// sent raises instead of going out cut short or with a tail of another
// version. Nothing beyond the starting size is sent.
void TIdMessageEncoderMIME::EncodeStream(TStream& source, TStream& destination) {
    TIdEncoderMIME coder;
    source.SetPosition(0);
    const int64_t size = source.Size();
    int64_t taken = 0;
    uint8_t chunk[kBytesPerLine];
    char line[kLineCapacity];
    for (;;) {
        const int32_t got = source.Read(chunk, kBytesPerLine);
        if (got <= 0) break;
        taken += got;
        if (taken > size) break;
        WriteLineTo(destination, line, coder.EncodeInto(chunk, static_cast<size_t>(got), line));
    }
    if (taken != size)
        throw EIdException("The file " + Filename + " changed while it was being sent: " + std::to_string(size) +
                           " bytes when it was opened, " + (taken > size ? "more" : std::to_string(taken)) +
                           " read");
}

TIdMessageEncoderUUE::TIdMessageEncoderUUE()
    : table_("`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_") {}

TIdMessageEncoderXXE::TIdMessageEncoderXXE() {
    table_ = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

void TIdMessageEncoderUUE::EncodeStream(TStream& source, TStream& destination) {
    constexpr int32_t kLine = 45;
    static_assert(1 + TIdEncoder3to4::EncodedSize(kLine) + 2 <= kLineCapacity);
    TIdEncoder3to4 coder(table_, table_[0]);
    source.SetPosition(0);
    WriteLineTo(destination, "begin 644 " + Filename);
    uint8_t chunk[kLine + 2];
    char line[kLineCapacity];
    for (;;) {
        const int32_t got = source.Read(chunk, kLine);
        if (got <= 0) break;
        // Every group is written whole: pad the last one with zero bytes.
        const int32_t padded = (got + 2) / 3 * 3;
        std::memset(chunk + got, 0, static_cast<size_t>(padded - got));
        line[0] = table_[static_cast<size_t>(got)];
        WriteLineTo(destination, line, 1 + coder.EncodeInto(chunk, static_cast<size_t>(padded), line + 1));
    }
    WriteLineTo(destination, std::string(1, table_[0]));
    WriteLineTo(destination, "end");
}

bool MessageEncoderExists(const std::string& name) {
    return SameText(name, "MIME") || SameText(name, "UUE") || SameText(name, "XXE");
}

std::unique_ptr<TIdMessageEncoder> CreateMessageEncoder(const std::string& name) {
    if (SameText(name, "MIME")) return std::make_unique<TIdMessageEncoderMIME>();
    if (SameText(name, "UUE")) return std::make_unique<TIdMessageEncoderUUE>();
    if (SameText(name, "XXE")) return std::make_unique<TIdMessageEncoderXXE>();
    throw EIdException("Message encoder not found: " + name);
}

}  // namespace tavzip
