// TIdMessageClient: writes a TIdMessage over the channel as the data of an
// SMTP transaction: the header section, a blank line and the body section.
//
// The body section of a message with attachments is a multipart/mixed MIME
// body with the fixed boundary: a preamble line, the text part (text/plain,
// 7bit, the Body lines with leading-dot doubling) and one base64 part per
// attachment. A body with bytes outside ASCII or a line too long for a
// message goes quoted-printable instead, naming the Subject's charset.
// Attachments are streamed: the file is read 57 bytes at a time and every
// base64 line goes out as its own send, so memory stays flat
// whatever the file's size. The body section is the one work span, so
// OnWork counts exactly its bytes.
#pragma once

#include <string>

#include "mail/message.h"
#include "mail/tcp_client.h"
#include "platform/stream.h"

namespace tavzip {

// A write-only stream over a channel: each Write is one WriteBytes.
class TIdTCPStream : public TStream {
public:
    explicit TIdTCPStream(TIdTCPConnection& connection) : connection_(connection) {}
    // Doubles a full stop that begins a write (each write being one line), for
    // encoders whose lines may begin with one (UUE, XXE); base64 lines never do.
    bool DoubleLeadingDots = false;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    TIdTCPConnection& connection_;
    int64_t written_ = 0;
};

class TIdMessageClient : public TIdTCPClient {
public:
    void WriteMessage(TIdMessage& message, bool headersOnly);
    // The length in bytes of what WriteMessage(message, false) sends, found
    // by running it with the writes counted and not sent (an attachment is
    // read and encoded once more for it).
    int64_t EncodedSize(TIdMessage& message);
    void WriteHeaderSection(TIdMessage& message);
    void WriteBodySection(TIdMessage& message);
    void WriteBodyLines(const std::vector<std::string>& lines, TTransfer transfer = bit8);
    void EncodeAttachment(TIdMessage& message, TIdAttachment& attachment, TStream& destination);

private:
    void WriteMimeBody(TIdMessage& message);
    // The text part's headers and its Body lines: 7bit as they stand when
    // they are ASCII in lines a server takes, else quoted-printable with the
    // header charset.
    void WriteTextPart(TIdMessage& message);
    void WriteUUBody(TIdMessage& message);
};

}  // namespace tavzip
