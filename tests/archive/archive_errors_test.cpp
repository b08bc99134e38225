/*
 * Checks the archive error classes against the text table. Each coded class carries the code and
 * the what() text that ArchiveText gives for that code. The zip classes derive from
 * EAbZipException, and swap-file errors put their byte counts, origins and file names into the
 * text. EAbBadStream joins its own text to the one it wraps, and EAbAbortProgress stands outside
 * EAbException.
 */
#include "archive/archive_errors.h"

#include <gtest/gtest.h>

namespace tavzip {
namespace {

template <class E>
void ExpectCodeAndText(int32_t code, const char* text) {
    // A default-constructed E must agree with the table on both code and text, so class and table
    // cannot drift apart unnoticed.
    const E e;
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_STREQ(e.what(), text);
    EXPECT_EQ(ArchiveText(code), text);
}

TEST(ArchiveErrors, CodedClassesCarryTheirTableText) {
    ExpectCodeAndText<EAbUserAbort>(9, "Process aborted by user");
    ExpectCodeAndText<EAbDuplicateName>(7, "Cannot insert file - duplicates stored name");
    ExpectCodeAndText<EAbFileNotFound>(25, "File not found");
    ExpectCodeAndText<EAbNoArchive>(27, "Archive does not exist - Filename is blank");
    ExpectCodeAndText<EAbNoSuchDirectory>(19, "Directory does not exist");
    ExpectCodeAndText<EAbUnhandledType>(35, "Unhandled Archive Type");
    ExpectCodeAndText<EAbSpanningNotSupported>(36, "Spanning not supported by this Archive type");
    ExpectCodeAndText<EAbZipInvalid>(28, "Invalid file - not a PKZip file");
    ExpectCodeAndText<EAbZipNoExtraction>(3, "Cannot extract file - no extraction support provided");
    ExpectCodeAndText<EAbZipNoInsertion>(5, "Cannot insert file - no insertion support provided");
    ExpectCodeAndText<EAbZipSpanOverwrite>(15, "Cannot update an existing spanned disk set");
    ExpectCodeAndText<EAbZipStreamFull>(18, "Stream write error");
    ExpectCodeAndText<EAbReadError>(29, "Error reading archive");
}

TEST(ArchiveErrors, ZipClassesShareTheZipBase) {
    // EXPECT_THROW passes when the thrown object is caught as the named type, so each line checks
    // a base class.
    EXPECT_THROW(throw EAbZipInvalid(), EAbZipException);
    EXPECT_THROW(throw EAbVMSSeekFail("x"), EAbZipException);
    EXPECT_THROW(throw EAbUserAbort(), EAbException);
}

TEST(ArchiveErrors, FormattedSwapStreamTexts) {
    // The byte count and the file name are placed into the text, and the read failure keeps code
    // 204.
    const EAbVMSReadFail read(4096, "C:\\Tav\\VMS1A2B.TMP");
    EXPECT_STREQ(read.what(), "VMS: Failed to read 4096 bytes from swap file C:\\Tav\\VMS1A2B.TMP");
    EXPECT_EQ(read.ErrorCode(), 204);
    EXPECT_STREQ(EAbVMSWriteFail(4096, "S").what(), "VMS: Failed to write 4096 bytes to swap file S");
    EXPECT_STREQ(EAbVMSInvalidOrigin(3).what(), "VMS: invalid origin 3, should be 0, 1, 2");
    EXPECT_STREQ(EAbVMSErrorOpenSwap("X:\\VMS1.TMP").what(), "VMS: Cannot open swap file X:\\VMS1.TMP");
    EXPECT_STREQ(EAbVMSSeekFail("S").what(), "VMS: Failed to seek in swap file S");
    // A file name holding a format character is copied as it stands.
    EXPECT_STREQ(EAbVMSErrorOpenSwap("C:\\100%d.TMP").what(), "VMS: Cannot open swap file C:\\100%d.TMP");
}

TEST(ArchiveErrors, BadStreamWrapsTheErrorItReplaces) {
    const EAbZipStreamFull inner;
    const EAbBadStream e(inner);
    // The text is the wrapper's own, then CR LF, then the inner error's text; the code is the
    // wrapper's 21, not the inner error's 18.
    EXPECT_STREQ(e.what(), "Invalid Stream\r\nStream write error");
    EXPECT_EQ(e.ErrorCode(), 21);
    EXPECT_EQ(e.InnerMessage(), "Stream write error");
    EXPECT_FALSE(e.InnerClass().empty());
}

TEST(ArchiveErrors, AbortProgressHasTheAbortTextButNoCode) {
    const EAbAbortProgress e;
    EXPECT_STREQ(e.what(), "Process aborted by user");
    // A null dynamic_cast result means the class does not derive from EAbException, so a handler
    // for that base will not catch it.
    EXPECT_EQ(dynamic_cast<const EAbException*>(static_cast<const std::exception*>(&e)), nullptr);
}

TEST(ArchiveErrors, TextsOutsideTheTableAreEmpty) {
    EXPECT_EQ(ArchiveText(0), "");
    EXPECT_EQ(ArchiveText(39), "");
    EXPECT_EQ(ArchiveText(-1), "");
    // Code 200 returns its text with the %d placeholder unfilled, and 38 is the last entry before
    // the empty 39.
    EXPECT_EQ(ArchiveText(200), "VMS: request to read too many bytes [%d]");
    EXPECT_EQ(ArchiveText(38), "Error creating Log File");
}

}  // namespace
}  // namespace tavzip
