/*
 * Tests the low-level ZIP record code on in-memory streams: finding the end-of-central-directory
 * record, classifying streams, and saving and loading local and central directory headers. Helpers
 * turn strings into rewound streams and build end records through the footer's own SaveToStream,
 * so the searches run over bytes the library itself writes. Parameterised cases place that record
 * after filler and behind comments of chosen lengths. Loops cut records short and expect every cut
 * to be refused.
 */
#include "archive/zip_format.h"

#include <gtest/gtest.h>

#include "archive/archive_errors.h"
#include "support/archive_peers.h"

namespace tavzip {
namespace {

// Writes the bytes and then rewinds, so readers start at offset 0.
TMemoryStream StreamOf(const std::string& bytes) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.Seek(0, soFromBeginning);
    return s;
}

// Only the directory offset and the comment are set; every other footer field keeps its default.
std::string EndRecord(const std::string& comment, uint32_t directoryOffset = 0) {
    TAbZipDirectoryFileFooter footer;
    footer.DirectoryOffset = directoryOffset;
    footer.SetZipfileComment(comment);
    TMemoryStream s;
    footer.SaveToStream(s);
    return s.AsString();
}

// Filler without any "PK" pair, so no stray signature can appear in it.
std::string Filler(size_t n) { return std::string(n, 'a'); }

struct EndRecordCase {
    const char* label;
    size_t prefix;
    std::string comment;
};

class FindEndRecordCases : public ::testing::TestWithParam<EndRecordCase> {};

// The returned offset is the filler length, and the stream is left standing on the record, so
// LoadFromStream can read it at once.
TEST_P(FindEndRecordCases, FindsTheRecordAndStandsOnIt) {
    const EndRecordCase& c = GetParam();
    TMemoryStream s = StreamOf(Filler(c.prefix) + EndRecord(c.comment));
    EXPECT_EQ(FindEndRecord(s), static_cast<int64_t>(c.prefix));
    EXPECT_EQ(s.Position(), static_cast<int64_t>(c.prefix));
    TAbZipDirectoryFileFooter footer;
    footer.LoadFromStream(s);
    EXPECT_EQ(footer.ZipfileComment(), c.comment);
    s.Seek(0, soFromBeginning);
    EXPECT_EQ(VerifyZip(s), 1);
}

// The record has 22 fixed bytes, so a 490-byte comment makes it exactly 512 bytes and 491 makes it
// 513. 65535 is the largest comment the 16-bit length field allows. A comment that contains the
// end-record signature PK\x05\x06 must not be taken for the record.
INSTANTIATE_TEST_SUITE_P(
    Comments, FindEndRecordCases,
    ::testing::Values(EndRecordCase{"NoComment", 100, ""}, EndRecordCase{"AloneInFile", 0, ""},
                      EndRecordCase{"Comment490FirstWindow", 3000, std::string(490, 'c')},
                      EndRecordCase{"Comment491LaterWindow", 3000, std::string(491, 'c')},
                      EndRecordCase{"Comment65535LastWindow", 70000, std::string(65535, 'c')},
                      EndRecordCase{"CommentHoldingSignature", 50,
                                    std::string("x") + "PK\x05\x06" + std::string(30, '\xff')},
                      EndRecordCase{"SmallFileWithComment", 0, "hello"}),
    [](const auto& info) { return std::string(info.param.label); });

// With no record found, the result is -1 and the position set before the call is restored.
// Twenty-one 'P' bytes are one short of the 22-byte fixed record, and the empty stream is covered
// too.
TEST(FindEndRecord, NothingFoundRestoresThePosition) {
    for (const std::string& bytes : {std::string(21, 'P'), Filler(100000), std::string()}) {
        TMemoryStream s = StreamOf(bytes);
        s.Seek(7, soFromBeginning);
        EXPECT_EQ(FindEndRecord(s), -1);
        EXPECT_EQ(s.Position(), 7);
        EXPECT_EQ(VerifyZip(s), 0);
    }
    // A record whose comment runs past the end of the file is not one.
    std::string cut = EndRecord(std::string(40, 'c'));
    // Dropping the last byte leaves the comment length pointing past the end of the stream.
    cut.resize(cut.size() - 1);
    TMemoryStream s = StreamOf(cut);
    EXPECT_EQ(FindEndRecord(s), -1);
}

// VerifyZip gives 2 for a stream that opens with PK\x07\x08 or with PK00. VerifySelfExtracting
// gives 3 when an MZ or ELF header comes before a findable end record, and 0 when plain data does.
TEST(VerifyZip, MarkersAndStubs) {
    TMemoryStream spanned = StreamOf(std::string("PK\x07\x08", 4) + Filler(40));
    EXPECT_EQ(VerifyZip(spanned), 2);
    TMemoryStream single = StreamOf(std::string("PK00", 4) + Filler(40));
    EXPECT_EQ(VerifyZip(single), 2);
    TMemoryStream windowsStub = StreamOf("MZ" + Filler(300) + EndRecord(""));
    EXPECT_EQ(VerifySelfExtracting(windowsStub), 3);
    TMemoryStream elfStub = StreamOf("\x7F" "ELF" + Filler(300) + EndRecord(""));
    EXPECT_EQ(VerifySelfExtracting(elfStub), 3);
    TMemoryStream plain = StreamOf(Filler(300) + EndRecord(""));
    EXPECT_EQ(VerifySelfExtracting(plain), 0);
}

// The saved record is 46 fixed bytes plus 15 for the name, 4 for the extra field and 4 for the
// comment. Saving the loaded copy must reproduce the same bytes, so no field is lost or altered.
TEST(ZipHeaders, DirectoryRecordRoundTripKeepsEveryField) {
    TAbZipDirectoryFileHeader h;
    h.VersionMadeBy = 0x0B14;
    h.VersionNeededToExtract = 20;
    h.GeneralPurposeBitFlag = 0x0808;
    h.SetCompressionMethod(8);
    h.LastModFileTime = 0x7BCD;
    h.LastModFileDate = 0x5A8F;
    h.CRC32 = 0x352441C2;
    h.CompressedSize = 123;
    h.UncompressedSize = 456;
    h.SetFileName("Pelmark/CAT.DBF");
    h.SetExtraField(std::string("\x00\x00\x00\x00", 4));
    h.SetFileComment("note");
    h.DiskNumberStart = 0;
    h.InternalFileAttributes = 1;
    h.ExternalFileAttributes = 0x20;
    h.RelativeOffset = 0x01020304;
    TMemoryStream s;
    h.SaveToStream(s);
    EXPECT_EQ(s.Size(), 46 + 15 + 4 + 4);
    EXPECT_EQ(s.AsString().substr(0, 4), "PK\x01\x02");
    s.Seek(0, soFromBeginning);
    TAbZipDirectoryFileHeader back;
    back.LoadFromStream(s);
    TMemoryStream again;
    back.SaveToStream(again);
    EXPECT_EQ(again.AsString(), s.AsString());
    EXPECT_EQ(back.FileName(), "Pelmark/CAT.DBF");
    EXPECT_EQ(back.ExtraField(), std::string(4, '\0'));
    EXPECT_EQ(back.RelativeOffset, 0x01020304u);
}

// The 30 fixed bytes plus a one-byte name give 31. The CRC sits at offset 14 in little-endian
// order, so 0xAABBCCDD is stored as DD CC BB AA. Offset 26 holds the name length 1, and the name
// starts at 30.
TEST(ZipHeaders, LocalHeaderLayout) {
    TAbZipLocalFileHeader h;
    h.VersionNeededToExtract = 10;
    h.SetCompressionMethod(0);
    h.CRC32 = 0xAABBCCDD;
    h.CompressedSize = 1;
    h.UncompressedSize = 1;
    h.SetFileName("A");
    TMemoryStream s;
    h.SaveToStream(s);
    const std::string b = s.AsString();
    ASSERT_EQ(b.size(), 31u);
    EXPECT_EQ(b.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(b.substr(14, 4), "\xDD\xCC\xBB\xAA");
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(b[30], 'A');
}

// Every prefix shorter than the full record, from 0 bytes upward, must throw EAbZipInvalid,
// whether the cut falls in the fixed part, the name or the extra field. Reading a central
// directory record as a local header also throws, because the signatures differ.
TEST(ZipHeaders, DamagedRecordsAreNotAZip) {
    TAbZipDirectoryFileHeader good;
    good.SetFileName("name.txt");
    good.SetExtraField("extra");
    TMemoryStream s;
    good.SaveToStream(s);
    const std::string bytes = s.AsString();
    // Every truncation, in the fixed part or in a variable part, is refused.
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        TMemoryStream cut = StreamOf(bytes.substr(0, keep));
        TAbZipDirectoryFileHeader h;
        EXPECT_THROW(h.LoadFromStream(cut), EAbZipInvalid) << keep;
    }
    TMemoryStream local = StreamOf(bytes);
    TAbZipLocalFileHeader wrong;
    EXPECT_THROW(wrong.LoadFromStream(local), EAbZipInvalid);
}

// Saving accepts names of any length, but loading takes at most 263 bytes. A 264-byte name throws
// an EAbException whose message mentions 263.
TEST(ZipHeaders, StoredNamesLongerThan263AreRefused) {
    for (size_t length : {263u, 264u}) {
        TAbZipDirectoryFileHeader h;
        h.SetFileName(std::string(length, 'n'));
        TMemoryStream s;
        h.SaveToStream(s);
        s.Seek(0, soFromBeginning);
        TAbZipDirectoryFileHeader back;
        if (length <= 263) {
            EXPECT_NO_THROW(back.LoadFromStream(s));
        } else {
            try {
                back.LoadFromStream(s);
                ADD_FAILURE() << "a 264-byte name was accepted";
            } catch (const EAbException& e) {
                EXPECT_NE(std::string(e.what()).find("263"), std::string::npos) << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace tavzip
