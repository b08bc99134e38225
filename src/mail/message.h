// The mail message model: TIdMessage with its addresses, subject, body lines,
// date, priority and encoding settings, its header lists, and its parts
// (TIdAttachment naming a file; TIdText for text parts, never built here).
//
// BuildHeaderList generates the message's header section: it decides the
// multipart content type from the parts, picks the header charset from the
// system locale, and sets the headers in one fixed order with SetHeaderValue
// (so long lines are folded and empty values leave no line), then appends
// ExtraHeaders unchanged. An attachment part holds only the file's path; the
// message writer reads the file when it sends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/email_address.h"
#include "mail/header_coder.h"
#include "mail/header_list.h"
#include "mail/message_date.h"

namespace tavzip {

// The one boundary of the multipart layout; it never changes.
inline constexpr const char* MixedBoundary = "=_NextPart_2rfkindysadvnqw3nerasdf";
// The longest line a message may hold, without its CR LF (RFC 5322, 2.1.1).
inline constexpr size_t kMaxMessageLine = 998;

enum TIdMessagePriority { mpHighest, mpHigh, mpNormal, mpLow, mpLowest };
enum TIdMessageEncoding { meMIME, meUU };

class TIdMessageParts;

class TIdMessagePart {
public:
    // Creating the base class itself is not allowed: raises
    // EIdCanNotCreateMessagePart.
    explicit TIdMessagePart(TIdMessageParts& collection);
    virtual ~TIdMessagePart() = default;
    TIdMessagePart(const TIdMessagePart&) = delete;
    TIdMessagePart& operator=(const TIdMessagePart&) = delete;

    TIdHeaderList Headers;       // Content-Type, -Transfer-Encoding, -Disposition
    TIdHeaderList ExtraHeaders;  // further lines written with the part

    std::string ContentType() const;
    void SetContentType(const std::string& value);
    std::string ContentTransfer() const;
    void SetContentTransfer(const std::string& value);

protected:
    struct TDescendant {};
    TIdMessagePart(TIdMessageParts& collection, TDescendant);
};

class TIdAttachment : public TIdMessagePart {
public:
    // Creates the part for the file at path and appends it to collection.
    static TIdAttachment& Create(TIdMessageParts& collection, const std::string& path);
    ~TIdAttachment() override;

    std::string StoredPathName;
    std::string FileName;  // the path's last component
    bool DeleteTempFile = false;  // set only for received mail; never here

    std::string ContentDisposition() const;
    void SetContentDisposition(const std::string& value);

private:
    TIdAttachment(TIdMessageParts& collection, const std::string& path);
};

class TIdText : public TIdMessagePart {
public:
    static TIdText& Create(TIdMessageParts& collection, const std::vector<std::string>& body = {});
    std::vector<std::string> Body;

private:
    explicit TIdText(TIdMessageParts& collection);
};

class TIdMessageParts {
public:
    TIdMessageParts() = default;
    TIdMessageParts(const TIdMessageParts&) = delete;
    TIdMessageParts& operator=(const TIdMessageParts&) = delete;

    size_t Count() const { return items_.size(); }
    TIdMessagePart& operator[](size_t index) { return *items_.at(index); }
    const TIdMessagePart& operator[](size_t index) const { return *items_.at(index); }
    void Delete(size_t index);
    void Clear() { items_.clear(); }
    // Appends a part (used by the parts' Create functions).
    template <typename T>
    T& Adopt(std::unique_ptr<T> part) {
        T& ref = *part;
        items_.push_back(std::move(part));
        return ref;
    }

    // Name of the attachment encoder; raises "Message encoder not found: NAME"
    // for a name the registry does not know.
    const std::string& AttachmentEncoding() const { return attachmentEncoding_; }
    void SetAttachmentEncoding(const std::string& name);

    int32_t AttachmentCount = 0;
    int32_t RelatedPartCount = 0;
    int32_t TextPartCount = 0;

private:
    std::vector<std::unique_ptr<TIdMessagePart>> items_;
    std::string attachmentEncoding_ = "MIME";
};

using TIdInitializeIsoEvent =
    std::function<void(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet)>;

class TIdMessage {
public:
    TIdMessage();
    TIdMessage(const TIdMessage&) = delete;
    TIdMessage& operator=(const TIdMessage&) = delete;

    TIdEMailAddressItem From;
    TIdEMailAddressList Recipients;
    TIdEMailAddressList CCList;
    TIdEMailAddressList BccList;
    TIdEMailAddressList ReplyTo;
    TIdEMailAddressItem Sender;
    TIdEMailAddressItem ReceiptRecipient;
    std::string Subject;
    std::vector<std::string> Body;
    TDateTime Date = 0;  // 0: the time the headers are built
    TIdMessagePriority Priority = mpNormal;
    std::string CharSet;
    std::string ContentType;
    std::string ContentTransferEncoding;
    std::string ContentDisposition;
    TIdHeaderList Headers;       // raw header lines; the generated list starts from them
    TIdHeaderList ExtraHeaders;  // appended after the generated lines
    std::vector<std::string> NewsGroups;
    std::string Organization;
    std::string References;
    bool NoEncode = false;
    bool NoDecode = false;
    TIdInitializeIsoEvent OnInitializeISO;
    TIdMessageParts MessageParts;

    bool UseNowForDate() const { return Date == 0; }
    // Either value resets Date to 0.
    void SetUseNowForDate(bool) { Date = 0; }
    TIdMessageEncoding Encoding() const { return encoding_; }
    // Also selects the attachment encoder: "MIME" or "UUE".
    void SetEncoding(TIdMessageEncoding value);
    const std::string& AttachmentEncoding() const { return MessageParts.AttachmentEncoding(); }
    void SetAttachmentEncoding(const std::string& name) { MessageParts.SetAttachmentEncoding(name); }

private:
    TIdMessageEncoding encoding_ = meMIME;
};

void CountParts(TIdMessageParts& parts);
void ClearMessage(TIdMessage& message);
// The header section of message as a new list owned by the caller. Leaves
// the computed multipart type in message.ContentType.
std::unique_ptr<TIdHeaderList> BuildHeaderList(TIdMessage& message);

}  // namespace tavzip
