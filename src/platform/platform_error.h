// Errors raised by the host layer and the stream classes, and the assertion
// exception that every subsystem uses for its programming-error checks.
#pragma once

#include <stdexcept>
#include <string>

namespace tavzip {

// Base of every error the host layer raises: file system, streams, sockets.
// Code() is a Windows-style error number where one applies (2 file not found,
// 3 path not found, 5 access denied, socket codes 10053 and up), else 0.
class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

class EStreamError : public EPlatformError { using EPlatformError::EPlatformError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };

// A malformed drive table (TAVZIP_DRIVES) or a path outside every drive.
class EDriveTableError : public EPlatformError { using EPlatformError::EPlatformError; };

// A programming-error check failed. Raised in every build so tests can see it;
// the message is the check's fixed text, beginning with the operation's name.
class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const std::string& message) : std::logic_error(message) {}
};

// Raises EAssertionFailed(message) unless condition holds.
inline void Assert(bool condition, const char* message) {
    if (!condition) throw EAssertionFailed(message);
}

}  // namespace tavzip
