// The archive subsystem's exceptions and its message table.
//
// Every archive error carries the text the user finally sees and a numeric
// code; the texts are looked up by code in one table (ArchiveText), so a code
// always reads the same wherever it is raised. Classes that format values into
// their text (the swap-stream errors) take those values in their constructor.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace tavzip {

// Error codes of the message table.
enum : int32_t {
    AbZipVersionNeeded = 1,
    AbUnknownCompressionMethod = 2,
    AbNoExtractionMethod = 3,
    AbInvalidPassword = 4,
    AbNoInsertionMethod = 5,
    AbInvalidFactor = 6,
    AbDuplicateName = 7,
    AbUnsupportedCompressionMethod = 8,
    AbUserAbort = 9,
    AbArchiveBusy = 10,
    AbDiskRequest = 11,
    AbLastDiskRequest = 12,
    AbBadSpanStream = 13,
    AbDiskNumRequest = 14,
    AbNoOverwriteSpan = 15,
    AbNoSpannedSelfExtract = 16,
    AbBlankDisk = 17,
    AbStreamFull = 18,
    AbNoSuchDirectory = 19,
    AbInflateBlockError = 20,
    AbBadStreamType = 21,
    AbTruncateError = 22,
    AbZipBadCRC = 23,
    AbZipBadStub = 24,
    AbFileNotFound = 25,
    AbInvalidLFH = 26,
    AbNoArchive = 27,
    AbErrZipInvalid = 28,
    AbReadError = 29,
    AbInvalidIndex = 30,
    AbInvalidThreshold = 31,
    AbUnhandledFileType = 35,
    AbSpanningNotSupported = 36,
    AbLogCreateError = 38,
    AbVMSReadTooManyBytes = 200,
    AbVMSInvalidOrigin = 201,
    AbVMSErrorOpenSwap = 202,
    AbVMSSeekFail = 203,
    AbVMSReadFail = 204,
    AbVMSWriteFail = 205,
    AbVMSWriteTooManyBytes = 206,
};

// The text of a code, or "" for a code the table does not hold.
std::string ArchiveText(int32_t code);

class EAbException : public std::runtime_error {
public:
    // A text of its own: code 0.
    explicit EAbException(const std::string& message, int32_t code = 0)
        : std::runtime_error(message), errorCode_(code) {}
    int32_t ErrorCode() const { return errorCode_; }

private:
    int32_t errorCode_;
};

class EAbZipException : public EAbException { using EAbException::EAbException; };

// Replaces another error: "Invalid Stream", CR LF, then that error's message.
class EAbBadStream : public EAbException {
public:
    EAbBadStream(const std::string& innerClassName, const std::string& innerMessage);
    // Built from a caught exception; the class name is its dynamic type's.
    explicit EAbBadStream(const std::exception& inner);
    const std::string& InnerClass() const { return innerClass_; }
    const std::string& InnerMessage() const { return innerMessage_; }

private:
    std::string innerClass_;
    std::string innerMessage_;
};

// Classes whose message is simply the text of their code.
template <int32_t Code, class Base>
class EAbCoded : public Base {
public:
    EAbCoded() : Base(ArchiveText(Code), Code) {}
};

using EAbDuplicateName = EAbCoded<AbDuplicateName, EAbException>;
using EAbFileNotFound = EAbCoded<AbFileNotFound, EAbException>;
using EAbNoArchive = EAbCoded<AbNoArchive, EAbException>;
using EAbUserAbort = EAbCoded<AbUserAbort, EAbException>;
using EAbNoSuchDirectory = EAbCoded<AbNoSuchDirectory, EAbException>;
using EAbUnhandledType = EAbCoded<AbUnhandledFileType, EAbException>;
using EAbSpanningNotSupported = EAbCoded<AbSpanningNotSupported, EAbException>;
using EAbZipInvalid = EAbCoded<AbErrZipInvalid, EAbZipException>;
using EAbZipNoExtraction = EAbCoded<AbNoExtractionMethod, EAbZipException>;
using EAbZipNoInsertion = EAbCoded<AbNoInsertionMethod, EAbZipException>;
using EAbZipSpanOverwrite = EAbCoded<AbNoOverwriteSpan, EAbZipException>;
using EAbZipStreamFull = EAbCoded<AbStreamFull, EAbZipException>;
using EAbReadError = EAbCoded<AbReadError, EAbZipException>;

// The swap-stream errors format values into their text.
class EAbVMSInvalidOrigin : public EAbZipException {
public:
    explicit EAbVMSInvalidOrigin(int32_t origin);
};
class EAbVMSErrorOpenSwap : public EAbZipException {
public:
    explicit EAbVMSErrorOpenSwap(const std::string& fileName);
};
class EAbVMSSeekFail : public EAbZipException {
public:
    explicit EAbVMSSeekFail(const std::string& fileName);
};
class EAbVMSReadFail : public EAbZipException {
public:
    EAbVMSReadFail(int32_t count, const std::string& fileName);
};
class EAbVMSWriteFail : public EAbZipException {
public:
    EAbVMSWriteFail(int32_t count, const std::string& fileName);
};

// Raised when the item progress handler asks to abort a compression. Not an
// archive error: it has no code and derives from the general exception base.
class EAbAbortProgress : public std::runtime_error {
public:
    EAbAbortProgress() : std::runtime_error(ArchiveText(AbUserAbort)) {}
};

// Formats "%d" (decimal integer) and "%s" (string) in order, as the message
// table's texts use them; "%%" is a literal percent sign.
std::string FormatArchiveText(const std::string& format, const std::string& first,
                              const std::string& second = "");

}  // namespace tavzip
