#include "mail/message_client.h"

#include "mail/message_encoder.h"
#include "mail/read_ahead_stream.h"
#include "platform/file_stream.h"

namespace tavzip {

namespace {

// Closes the work span on every way out of the body section.
class TWorkSpan {
public:
    TWorkSpan(TIdComponent& component, TWorkMode mode) : component_(component), mode_(mode) {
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
    if (attachment.ContentTransfer().empty()) attachment.SetContentTransfer("base64");
    if (attachment.ContentDisposition().empty()) attachment.SetContentDisposition("attachment");
    if (attachment.ContentTransfer() == "base64" && attachment.ContentType().empty())
        attachment.SetContentType("application/octet-stream");
}

}  // namespace

int32_t TIdTCPStream::Read(void*, int32_t) { return 0; }

int32_t TIdTCPStream::Write(const void* buffer, int32_t count) {
    if (DoubleLeadingDots && count > 0 && *static_cast<const char*>(buffer) == '.') connection_.WriteBytes(".", 1);
    connection_.WriteBytes(buffer, count);
    if (count > 0) written_ += count;
    return count;
}

int64_t TIdTCPStream::Seek(int64_t, int) { return written_; }

void TIdMessageClient::WriteMessage(TIdMessage& message, bool headersOnly) {
    if (message.NoEncode) {
        // Raw headers and body as they stand; only the SMTP dot-doubling of
        // body lines is applied so that the data cannot end early.
        WriteLines(message.Headers.Lines);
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

void TIdMessageClient::WriteHeaderSection(TIdMessage& message) {
    const std::unique_ptr<TIdHeaderList> headers = BuildHeaderList(message);
    WriteLines(headers->Lines);
}

void TIdMessageClient::WriteBodyLines(const std::vector<std::string>& lines, TTransfer transfer) {
    for (const auto& raw : lines) {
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
    TFileStream file(attachment.StoredPathName, fmOpenRead | fmShareDenyNone);
    TIdReadAheadStream source(file);
    encoder->EncodeStream(source, destination);
}

void TIdMessageClient::WriteBodySection(TIdMessage& message) {
    TWorkSpan span(*this, wmWrite);
    CountParts(message.MessageParts);
    if (message.Encoding() == meUU) {
        WriteUUBody(message);
    } else if (message.MessageParts.Count() == 0) {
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
    WriteLine("--" + boundary);
    ReportStatus(hsStatusText, "Encoding text");
    WriteLine("Content-Type: text/plain");
    WriteLine("Content-Transfer-Encoding: 7bit");
    WriteLine("");
    WriteBodyLines(message.Body);
    for (size_t i = 0; i < parts.Count(); ++i) {
        if (auto* text = dynamic_cast<TIdText*>(&parts[i])) {
            // Further text parts (never built by this program).
            WriteLine("");
            WriteLine("--" + boundary);
            const std::string type = text->ContentType();
            const std::string transfer = text->ContentTransfer();
            WriteLine("Content-Type: " + (type.empty() ? std::string("text/plain") : type));
            WriteLine("Content-Transfer-Encoding: " + (transfer.empty() ? std::string("7bit") : transfer));
            WriteLines(text->ExtraHeaders.Lines);
            WriteLine("");
            WriteBodyLines(text->Body);
            continue;
        }
        auto* attachment = dynamic_cast<TIdAttachment*>(&parts[i]);
        if (attachment == nullptr) continue;
        ReportStatus(hsStatusText, "Encoding attachment");
        WriteLine("");
        WriteLine("--" + boundary);
        ApplyAttachmentDefaults(*attachment);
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
    WriteLine("--" + boundary + "--");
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
        destination.DoubleLeadingDots = true;
        EncodeAttachment(message, *attachment, destination);
    }
}

}  // namespace tavzip
