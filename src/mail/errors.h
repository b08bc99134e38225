// The exceptions of the mail subsystem. Every one derives from EIdException,
// and what() is the text the user finally sees, so the texts are fixed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavzip {

class EIdException : public std::runtime_error {
public:
    explicit EIdException(const std::string& message) : std::runtime_error(message) {}
};

// Errors that end a connection quietly (the peer simply went away).
class EIdSilentException : public EIdException { using EIdException::EIdException; };

// --- channel ---------------------------------------------------------------
class EIdTCPConnectionError : public EIdException { using EIdException::EIdException; };
class EIdNotConnected : public EIdTCPConnectionError {
public:
    EIdNotConnected() : EIdTCPConnectionError("Not Connected") {}
};
class EIdAlreadyConnected : public EIdException {
public:
    EIdAlreadyConnected() : EIdException("Already connected.") {}
};
class EIdConnectTimeout : public EIdException {
public:
    EIdConnectTimeout() : EIdException("Connect timed out.") {}
};
// The timed connect failed; the message is the worker's socket error message.
class EIdConnectException : public EIdException { using EIdException::EIdException; };
class EIdConnClosedGracefully : public EIdSilentException {
public:
    EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
};
// No reply within the read limit; no write taken within the write limit.
class EIdReadTimeout : public EIdException {
public:
    EIdReadTimeout() : EIdException("Read timed out.") {}
};
class EIdWriteTimeout : public EIdException {
public:
    EIdWriteTimeout() : EIdException("Write timed out.") {}
};
// The TLS handshake or layer failed; the message names the reason ("The
// server's certificate has expired (certificate has expired).").
class EIdTLSError : public EIdException { using EIdException::EIdException; };
class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};
class EIdClosedSocket : public EIdException {
public:
    EIdClosedSocket() : EIdException("Disconnected.") {}
};

// A platform socket call failed: "Socket Error # CODE" CR LF and a short text.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(const std::string& message, int lastError) : EIdException(message), lastError_(lastError) {}
    int LastError() const { return lastError_; }

private:
    int lastError_;
};

// A reply code that the command does not accept. The message is the reply's
// text lines, each followed by CR LF, without the code.
class EIdProtocolReplyError : public EIdException {
public:
    EIdProtocolReplyError(const std::string& message, int replyErrorCode)
        : EIdException(message), replyErrorCode_(replyErrorCode) {}
    int ReplyErrorCode() const { return replyErrorCode_; }

private:
    int replyErrorCode_;
};

// The server named a largest message size (SIZE in its EHLO reply) and the
// message is larger; raised before MAIL FROM, so nothing of it was sent.
class EIdMessageTooLarge : public EIdException {
public:
    EIdMessageTooLarge(int64_t size, int64_t limit)
        : EIdException("The message is " + std::to_string(size) + " bytes, but the server takes at most " +
                       std::to_string(limit) + " bytes."),
          size_(size),
          limit_(limit) {}
    int64_t Size() const { return size_; }
    int64_t Limit() const { return limit_; }

private:
    int64_t size_;
    int64_t limit_;
};

// --- message -----------------------------------------------------------------
class EIdMessageException : public EIdException { using EIdException::EIdException; };
class EIdCanNotCreateMessagePart : public EIdMessageException {
public:
    EIdCanNotCreateMessagePart()
        : EIdMessageException("TIdMessagePart can not be created.  Use descendant classes. ") {}
};
class EIdFailedToRetreiveTimeZoneInfo : public EIdException {
public:
    EIdFailedToRetreiveTimeZoneInfo() : EIdException("Failed attempting to retrieve time zone information.") {}
};
class EIdEmailParseError : public EIdException { using EIdException::EIdException; };

}  // namespace tavzip
