/*
 * Writes a message to the connection: first the header section, then a blank line, then the body.
 * The body is written in one of three forms: raw for NoEncode, UU, or MIME multipart. In the MIME
 * form, the text of message.Body always comes first, followed by each part between boundaries.
 * Attachments are streamed from their files through the named encoder into a TIdTCPStream that
 * writes to the connection. Every body line passes through WriteBodyLines, which doubles a leading
 * dot so the SMTP data cannot end early.
 */
#include "mail/message_client.h"

#include "mail/message_encoder.h"
#include "mail/quoted_printable.h"
#include "mail/read_ahead_stream.h"
#include "platform/file_stream.h"

namespace tavzip {

namespace {

// Closes the work span on every way out of the body section.
class TWorkSpan {
public:
    TWorkSpan(TIdComponent& component, TWorkMode mode) : component_(component), mode_(mode) {
        // The work span is started with a total of 0. The destructor ends it even when encoding
        // throws.
        component_.StartWork(mode_, 0);
    }
    ~TWorkSpan() { component_.EndWork(mode_); }
    TWorkSpan(const TWorkSpan&) = delete;
    TWorkSpan& operator=(const TWorkSpan&) = delete;

private:
    TIdComponent& component_;
    TWorkMode mode_;
};

// Stores the defaults of an attachment part into its headers.
void ApplyAttachmentDefaults(TIdAttachment& attachment) {
    // The transfer default is stored first, so a part that gets the base64 default also gets the
    // content-type default. A part with another transfer and no type keeps an empty type.
    if (attachment.ContentTransfer().empty()) attachment.SetContentTransfer("base64");
    if (attachment.ContentDisposition().empty()) attachment.SetContentDisposition("attachment");
    if (attachment.ContentTransfer() == "base64" && attachment.ContentType().empty())
        attachment.SetContentType("application/octet-stream");
}

}  // namespace

// The stream is write-only, so reads always return 0 bytes.
int32_t TIdTCPStream::Read(void*, int32_t) { return 0; }

int32_t TIdTCPStream::Write(const void* buffer, int32_t count) {
    // Only the first byte of each Write call is checked. The added dot is not counted in written_.
    if (DoubleLeadingDots && count > 0 && *static_cast<const char*>(buffer) == '.') connection_.WriteBytes(".", 1);
    connection_.WriteBytes(buffer, count);
    if (count > 0) written_ += count;
    return count;
}

// The arguments are ignored, so any seek reports the number of bytes written so far.
int64_t TIdTCPStream::Seek(int64_t, int) { return written_; }

void TIdMessageClient::WriteMessage(TIdMessage& message, bool headersOnly) {
    if (message.NoEncode) {
        // Raw headers and body as they stand; only the SMTP dot-doubling of
        // body lines is applied so that the data cannot end early.
        WriteLines(message.Headers.Lines);
        // The blank line that ends the header section is written even when headersOnly is set.
        WriteLine("");
        if (!headersOnly) {
            TWorkSpan span(*this, wmWrite);
            WriteBodyLines(message.Body);
        }
        return;
    }
    WriteHeaderSection(message);
    WriteLine("");
    if (!headersOnly) WriteBodySection(message);
}

int64_t TIdMessageClient::EncodedSize(TIdMessage& message) {
    int64_t size = 0;
    // WriteMessage runs in full while counting is bound to size. It has the same side effects as a
    // real send: message.ContentType is recomputed and attachment defaults are stored into the
    // part headers.
    const TIdWriteCounting counting(*this, size);
    WriteMessage(message, false);
    return size;
}

void TIdMessageClient::WriteHeaderSection(TIdMessage& message) {
    const std::unique_ptr<TIdHeaderList> headers = BuildHeaderList(message);
    WriteLines(headers->Lines);
}

void TIdMessageClient::WriteBodyLines(const std::vector<std::string>& lines, TTransfer transfer) {
    for (const auto& raw : lines) {
        // The conversion runs before the dot test, so the test sees the bytes that are actually
        // sent. For example ".end" goes out as "..end", and a lone "." goes out as "..".
        const std::string line = transfer == iso2022jp ? ToIso2022Jp(raw) : raw;
        if (!line.empty() && line[0] == '.')
            WriteLine("." + line);
        else
            WriteLine(line);
    }
}

void TIdMessageClient::EncodeAttachment(TIdMessage& message, TIdAttachment& attachment, TStream& destination) {
    std::unique_ptr<TIdMessageEncoder> encoder = CreateMessageEncoder(message.MessageParts.AttachmentEncoding());
    encoder->Filename = attachment.FileName;
    // Each attachment's file is opened fresh at send time from StoredPathName. Nothing from the
    // file is kept in the part.
    TFileStream file(attachment.StoredPathName, fmOpenRead | fmShareDenyNone);
    TIdReadAheadStream source(file);
    encoder->EncodeStream(source, destination);
}

void TIdMessageClient::WriteBodySection(TIdMessage& message) {
    TWorkSpan span(*this, wmWrite);
    // The counters are refreshed here because the parts may have changed since the headers were
    // built.
    CountParts(message.MessageParts);
    if (message.Encoding() == meUU) {
        WriteUUBody(message);
    } else if (message.MessageParts.Count() == 0) {
        // With no parts, the body goes out bare. It is converted to ISO-2022-JP when the chosen
        // header charset's transfer calls for it.
        WriteBodyLines(message.Body, ChooseHeaderCharset().Transfer);
    } else {
        WriteMimeBody(message);
    }
}

void TIdMessageClient::WriteMimeBody(TIdMessage& message) {
    const std::string boundary = MixedBoundary;
    TIdMessageParts& parts = message.MessageParts;
    WriteLine("This is a multi-part message in MIME format");
    WriteLine("");
    // The first boundary is followed directly by the text part built from message.Body, whatever
    // the parts hold.
    WriteLine("--" + boundary);
    ReportStatus(hsStatusText, "Encoding text");
    WriteTextPart(message);
    for (size_t i = 0; i < parts.Count(); ++i) {
        if (auto* text = dynamic_cast<TIdText*>(&parts[i])) {
            // Further text parts (never built by this program).
            WriteLine("");
            WriteLine("--" + boundary);
            const std::string type = text->ContentType();
            const std::string transfer = text->ContentTransfer();
            // A text part with no type is labelled text/plain, and one with no transfer is
            // labelled 7bit.
            WriteLine("Content-Type: " + (type.empty() ? std::string("text/plain") : type));
            WriteLine("Content-Transfer-Encoding: " + (transfer.empty() ? std::string("7bit") : transfer));
            WriteLines(text->ExtraHeaders.Lines);
            WriteLine("");
            WriteBodyLines(text->Body);
            continue;
        }
        auto* attachment = dynamic_cast<TIdAttachment*>(&parts[i]);
        // A part that is neither text nor attachment writes nothing, not even a boundary.
        if (attachment == nullptr) continue;
        ReportStatus(hsStatusText, "Encoding attachment");
        WriteLine("");
        WriteLine("--" + boundary);
        ApplyAttachmentDefaults(*attachment);
        // The parameters go on indented lines, so each header stays a single folded header.
        WriteLine("Content-Type: " + attachment->ContentType() + ";");
        WriteLine("        name=\"" + attachment->FileName + "\"");
        WriteLine("Content-Transfer-Encoding: " + attachment->ContentTransfer());
        WriteLine("Content-Disposition: " + attachment->ContentDisposition() + ";");
        WriteLine("        filename=\"" + attachment->FileName + "\"");
        WriteLines(attachment->ExtraHeaders.Lines);
        WriteLine("");
        TIdTCPStream destination(*this);
        EncodeAttachment(message, *attachment, destination);
        WriteLine("");
    }
    // The closing delimiter has a trailing "--" and follows the last part's blank line.
    WriteLine("--" + boundary + "--");
}

void TIdMessageClient::WriteTextPart(TIdMessage& message) {
    auto eightBit = [](const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            for (const char c : line)
                if (static_cast<unsigned char>(c) >= 0x80) return true;
        return false;
    };
    auto tooLong = [](const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            if (line.size() > kMaxMessageLine) return true;
        return false;
    };
    const std::vector<std::string>& body = message.Body;
    // Pure ASCII with every line at most 998 bytes is sent as 7bit without a charset.
    if (!eightBit(body) && !tooLong(body)) {
        WriteLine("Content-Type: text/plain");
        WriteLine("Content-Transfer-Encoding: 7bit");
        WriteLine("");
        WriteBodyLines(body);
        return;
    }
    // Bytes outside ASCII are text in the system's code page, as the
    // Subject's are: the part names the charset the Subject's encoded words
    // name (ISO-2022-JP text is converted, as the Subject is, and is 7-bit).
    std::vector<std::string> lines = body;
    std::string charSet;
    // A charset is named only when 8-bit bytes are present. An ASCII body with an overlong line
    // gets quoted-printable without a charset.
    if (eightBit(body)) {
        THeaderCharset choice = ChooseHeaderCharset();
        if (message.OnInitializeISO) message.OnInitializeISO(choice.Transfer, choice.Encoding, choice.CharSet);
        charSet = choice.CharSet;
        if (choice.Transfer == iso2022jp)
            for (auto& line : lines) line = ToIso2022Jp(line);
    }
    // The test is repeated on the converted lines. For example, ISO-2022-JP text whose lines come
    // out short goes as 7bit with its charset named.
    const bool quoted = eightBit(lines) || tooLong(lines);
    WriteLine(charSet.empty() ? std::string("Content-Type: text/plain")
                              : "Content-Type: text/plain; charset=\"" + charSet + "\"");
    WriteLine(std::string("Content-Transfer-Encoding: ") + (quoted ? "quoted-printable" : "7bit"));
    WriteLine("");
    if (!quoted) {
        WriteBodyLines(lines);
        return;
    }
    // Each line is encoded on its own, and its output lines still pass through dot doubling.
    for (const auto& line : lines) WriteBodyLines(EncodeQuotedPrintableLine(line));
}

void TIdMessageClient::WriteUUBody(TIdMessage& message) {
    WriteBodyLines(message.Body);
    TIdMessageParts& parts = message.MessageParts;
    for (size_t i = 0; i < parts.Count(); ++i) {
        auto* attachment = dynamic_cast<TIdAttachment*>(&parts[i]);
        if (attachment == nullptr) continue;
        ReportStatus(hsStatusText, "Encoding attachment");
        WriteLine("");
        TIdTCPStream destination(*this);
        // Dot doubling of the encoder output is turned on only for UU; the MIME attachment stream
        // leaves it off.
        destination.DoubleLeadingDots = true;
        EncodeAttachment(message, *attachment, destination);
    }
}

}  // namespace tavzip
