/*
 * Builds the message model's parts collection and its header section. Parts are created only
 * through the static Create functions, which hand ownership to TIdMessageParts::Adopt. CountParts
 * fills the collection's counters, and BuildHeaderList reads them to choose the multipart type.
 * BuildHeaderList then writes every header through SetHeaderValue onto a copy of message.Headers,
 * so a generated header replaces a raw line of the same name in place.
 */
#include "mail/message.h"

#include "mail/errors.h"
#include "mail/message_encoder.h"
#include "platform/file_system.h"

namespace tavzip {

// --- parts -------------------------------------------------------------------

TIdMessagePart::TIdMessagePart(TIdMessageParts&) { throw EIdCanNotCreateMessagePart(); }

// Descendants use this tagged constructor. TDescendant is protected, so only derived classes can
// reach it, while the public constructor always throws.
TIdMessagePart::TIdMessagePart(TIdMessageParts&, TDescendant) {}

std::string TIdMessagePart::ContentType() const { return GetHeaderValue(Headers, "Content-Type"); }
void TIdMessagePart::SetContentType(const std::string& value) { SetHeaderValue(Headers, "Content-Type", value); }
std::string TIdMessagePart::ContentTransfer() const { return GetHeaderValue(Headers, "Content-Transfer-Encoding"); }
void TIdMessagePart::SetContentTransfer(const std::string& value) {
    SetHeaderValue(Headers, "Content-Transfer-Encoding", value);
}

TIdAttachment::TIdAttachment(TIdMessageParts& collection, const std::string& path)
    : TIdMessagePart(collection, TDescendant{}), StoredPathName(path) {
    // The cut is taken after the last backslash, slash or colon. For example "C:\docs\a.txt" gives
    // "a.txt", "C:a.txt" gives "a.txt", and a bare "a.txt" stays unchanged.
    const size_t last = path.find_last_of("\\/:");
    FileName = last == std::string::npos ? path : path.substr(last + 1);
}

TIdAttachment& TIdAttachment::Create(TIdMessageParts& collection, const std::string& path) {
    // new is used here because the constructor is private. The returned reference stays valid only
    // while the collection keeps the part; Delete and Clear destroy it.
    return collection.Adopt(std::unique_ptr<TIdAttachment>(new TIdAttachment(collection, path)));
}

TIdAttachment::~TIdAttachment() {
    // The file is deleted only when DeleteTempFile is set, which happens only for received mail.
    if (DeleteTempFile) DeleteFile(StoredPathName);
}

std::string TIdAttachment::ContentDisposition() const { return GetHeaderValue(Headers, "Content-Disposition"); }
void TIdAttachment::SetContentDisposition(const std::string& value) {
    SetHeaderValue(Headers, "Content-Disposition", value);
}

TIdText::TIdText(TIdMessageParts& collection) : TIdMessagePart(collection, TDescendant{}) {}

TIdText& TIdText::Create(TIdMessageParts& collection, const std::vector<std::string>& body) {
    TIdText& text = collection.Adopt(std::unique_ptr<TIdText>(new TIdText(collection)));
    text.Body = body;
    return text;
}

void TIdMessageParts::Delete(size_t index) {
    // An out-of-range index is ignored rather than raising an error.
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TIdMessageParts::SetAttachmentEncoding(const std::string& name) {
    // The name is checked before it is stored, so a rejected name leaves the previous encoder name
    // in place.
    if (!MessageEncoderExists(name)) throw EIdException("Message encoder not found: " + name);
    attachmentEncoding_ = name;
}

void CountParts(TIdMessageParts& parts) {
    parts.AttachmentCount = 0;
    parts.RelatedPartCount = 0;
    parts.TextPartCount = 0;
    for (size_t i = 0; i < parts.Count(); ++i) {
        TIdMessagePart& part = parts[i];
        if (dynamic_cast<TIdText*>(&part) != nullptr) ++parts.TextPartCount;
        if (dynamic_cast<TIdAttachment*>(&part) != nullptr) {
            ++parts.AttachmentCount;
            // A related part is an attachment whose ExtraHeaders carry a Content-ID. It is counted
            // in both AttachmentCount and RelatedPartCount.
            if (!GetHeaderValue(part.ExtraHeaders, "Content-ID").empty()) ++parts.RelatedPartCount;
        }
    }
}

// --- message -------------------------------------------------------------------

TIdMessage::TIdMessage() {
    ClearMessage(*this);
    // The encoding is assigned directly rather than through SetEncoding, so the attachment encoder
    // stays at the collection's default, "MIME".
    encoding_ = meMIME;
}

void TIdMessage::SetEncoding(TIdMessageEncoding value) {
    encoding_ = value;
    // meUU selects the encoder named "UUE"; every other value selects "MIME".
    MessageParts.SetAttachmentEncoding(value == meMIME ? "MIME" : "UUE");
}

// Encoding, NoEncode, NoDecode, OnInitializeISO and the attachment encoder name are not reset
// here.
void ClearMessage(TIdMessage& message) {
    message.Recipients.Clear();
    message.CCList.Clear();
    message.BccList.Clear();
    message.ReplyTo.Clear();
    message.NewsGroups.clear();
    message.Headers.Clear();
    message.ExtraHeaders.Clear();
    message.MessageParts.Clear();
    message.Body.clear();
    message.From = TIdEMailAddressItem{};
    message.Sender = TIdEMailAddressItem{};
    message.ReceiptRecipient = TIdEMailAddressItem{};
    message.Subject.clear();
    message.Organization.clear();
    message.References.clear();
    message.ContentType.clear();
    message.CharSet.clear();
    message.ContentTransferEncoding.clear();
    message.ContentDisposition.clear();
    message.Date = 0;
    message.Priority = mpNormal;
}

namespace {

// Sets a header of free text (Subject, Organization). Folding breaks only
// at blanks, so a word too long for one line (a school title without
// blanks) would leave a line no server takes; such a header is written
// again with its overlong words as encoded words, which fold anywhere.
// Every header that fits keeps its bytes.
void SetTextHeader(TIdHeaderList& list, const std::string& name, const std::string& text, char encoding,
                   TTransfer transfer, const std::string& charSet) {
    SetHeaderValue(list, name, EncodeHeaderText(text, "", encoding, transfer, charSet));
    // SetHeaderValue replaces the first line with this name, so IndexOfName finds the line just
    // written. An empty value removes the header, and the function then returns here.
    const int index = list.IndexOfName(name);
    if (index < 0) return;
    bool tooLong = false;
    for (size_t i = static_cast<size_t>(index); i < list.Lines.size(); ++i) {
        const std::string& line = list.Lines[i];
        // The scan covers the header line and its continuation lines (those starting with a space
        // or TAB), and stops at the first line that starts otherwise.
        if (i > static_cast<size_t>(index) && (line.empty() || (line[0] != ' ' && line[0] != '\t'))) break;
        if (line.size() > kMaxMessageLine) tooLong = true;
    }
    if (!tooLong) return;
    // A word of this length fits after the name and on a folded line.
    const size_t longWord = kMaxMessageLine - name.size() - 2;
    SetHeaderValue(list, name,
                   EncodeHeaderText(text, "", encoding == '8' ? 'B' : encoding, transfer, charSet, longWord));
}

}  // namespace

std::unique_ptr<TIdHeaderList> BuildHeaderList(TIdMessage& message) {
    TIdMessageParts& parts = message.MessageParts;
    CountParts(parts);
    const bool mime = message.Encoding() == meMIME;
    // A UU message may carry only the body and attachments. Any text part, or any attachment with
    // a Content-ID, raises an error before any header is built.
    if (message.Encoding() == meUU && (parts.RelatedPartCount > 0 || parts.TextPartCount > 0))
        throw EIdMessageException("Invalid Encoding. UU only allows Body and Attachments");

    const std::string quotedBoundary = std::string("\"") + MixedBoundary + "\"";
    std::string contentTypeValue;
    if (mime) {
        // The order decides which type wins: related parts first, then attachments, then text
        // parts. With no parts at all, a ContentType the caller set is kept as it is.
        if (parts.RelatedPartCount > 0)
            message.ContentType = "multipart/related; type=\"multipart/alternative\"; boundary=" + quotedBoundary;
        else if (parts.AttachmentCount > 0)
            message.ContentType = "multipart/mixed; boundary=" + quotedBoundary;
        else if (parts.TextPartCount > 0)
            message.ContentType = "multipart/alternative; boundary=" + quotedBoundary;
        contentTypeValue = message.ContentType;
        if (!message.CharSet.empty()) {
            const std::string charset = "charset=\"" + message.CharSet + "\"";
            // The charset goes on its own CR LF TAB continuation line, and the wrapper keeps that
            // break. When there is no content type, the value is the charset alone.
            contentTypeValue = message.ContentType.empty() ? charset : message.ContentType + ";\r\n\t" + charset;
        }
    }

    THeaderCharset choice = ChooseHeaderCharset();
    // The handler may override the transfer, encoding letter and charset used for every encoded
    // header below.
    if (message.OnInitializeISO) message.OnInitializeISO(choice.Transfer, choice.Encoding, choice.CharSet);
    const char enc = choice.Encoding;
    const TTransfer transfer = choice.Transfer;
    const std::string& charSet = choice.CharSet;

    auto list = std::make_unique<TIdHeaderList>();
    // Starting from the raw lines lets each SetHeaderValue below replace a raw header of the same
    // name instead of adding a second one.
    list->Lines = message.Headers.Lines;
    std::string newsGroups;
    // For example, groups {"a", "b"} become "a,b"; with no groups the value is empty and no
    // Newsgroups line appears.
    for (const auto& group : message.NewsGroups) newsGroups += (newsGroups.empty() ? "" : ",") + group;
    const TLocalDateTime date = message.Date == 0 ? Now() : DecodeDateTime(message.Date);

    SetHeaderValue(*list, "From", FormatAddressItem(message.From, enc, transfer, charSet));
    SetTextHeader(*list, "Subject", message.Subject, enc, transfer, charSet);
    SetHeaderValue(*list, "To", FormatAddressList(message.Recipients, enc, transfer, charSet));
    SetHeaderValue(*list, "Cc", FormatAddressList(message.CCList, enc, transfer, charSet));
    SetHeaderValue(*list, "Newsgroups", newsGroups);
    if (mime) SetHeaderValue(*list, "Content-Type", contentTypeValue);
    // MIME-Version is written only when the message has parts. Without parts, only Content-Type
    // and Content-Transfer-Encoding are written, and each only if its value is not empty.
    if (mime && parts.Count() > 0) SetHeaderValue(*list, "MIME-Version", "1.0");
    if (mime) SetHeaderValue(*list, "Content-Transfer-Encoding", message.ContentTransferEncoding);
    // Sender is written as plain text rather than through FormatAddressItem's encoding. BccList is
    // never written.
    SetHeaderValue(*list, "Sender", message.Sender.Text());
    SetHeaderValue(*list, "Reply-To", FormatAddressList(message.ReplyTo, enc, transfer, charSet));
    SetTextHeader(*list, "Organization", message.Organization, enc, transfer, charSet);
    SetHeaderValue(*list, "Disposition-Notification-To",
                   FormatAddressItem(message.ReceiptRecipient, enc, transfer, charSet));
    SetHeaderValue(*list, "References", message.References);
    SetHeaderValue(*list, "Date", FormatMessageDate(date, LocalZoneOffset()));
    // The enum starts at 0, so mpHighest gives "1", mpNormal gives "3" and mpLowest gives "5".
    SetHeaderValue(*list, "X-Priority", std::to_string(static_cast<int>(message.Priority) + 1));

    // Extra lines are appended as they stand, without folding and without replacing same-named
    // headers.
    for (const auto& line : message.ExtraHeaders.Lines) list->Add(line);
    return list;
}

}  // namespace tavzip
