/*
 * Tests how InsertFileItem and InsertStreamItem pack one source into an output stream and fill the
 * TAbZipItem fields: method, flags, versions, sizes, CRC, date, time and attributes. The fixture
 * opens a read-only TAbZipArchive over an empty file on a temporary drive. Compress wires the
 * archive's OnProgress to NotifyItemProgress for the item under test, so each percent reaches
 * OnArchiveItemProgress. There the percent is recorded, may set abort, and may run a one-shot
 * change to the source. Packed data are checked with zlib's crc32 and a raw inflate.
 */
#include "archive/item_compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "archive/archive_errors.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "support/archive_peers.h"
#include "support/failing_read.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

class ItemCompression : public ::testing::Test {
protected:
    void SetUp() override {
        drive.WriteFile("e.zip", "");
        // An empty e.zip is enough for the archive object; it is opened for reading without
        // denying other openers, and the drive root serves as both temp and base directory.
        archive = std::make_unique<TAbZipArchive>(drive.Path("e.zip"), fmOpenRead | fmShareDenyNone);
        archive->TempDirectory = drive.Root();
        archive->ChangeBaseDirectory(drive.Root());
        archive->OnArchiveItemProgress = [this](TAbObject&, TAbArchiveItem&, uint8_t p, bool& abort) {
            progress.push_back(p);
            // abort turns true from the first report at or above abortAt; with abortAt 50, reports
            // of 10 and 40 go on and 55 stops, while -1 never aborts.
            abort = abortAt >= 0 && p >= abortAt;
            // std::exchange empties duringWork before calling it, so the change runs only once and
            // a test can see afterwards that it ran.
            if (duringWork) std::exchange(duringWork, nullptr)();
        };
    }
    // Compresses a file of the drive as a save would; returns the item data.
    std::string Compress(const std::string& name, const std::string& content) {
        drive.WriteFile(name, content);
        item = std::make_unique<TAbZipItem>();
        item->SourcePath = drive.Path(name);
        item->SetName(name);
        TMemoryStream out;
        // The save sets the item in progress; here the hook sees our item.
        archive->OnProgress = [this](uint8_t p, bool& abort) {
            archive->NotifyItemProgress(item.get(), p, abort);
        };
        // Only the item's data go to out, so an empty source gives an empty string and a one-byte
        // source gives that byte.
        InsertFileItem(*archive, *item, out);
        return out.AsString();
    }
    static uint32_t ZlibCrc(const std::string& s) {
        // Starting crc32 from 0 gives the plain CRC-32 that the item's Checksum is compared with.
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
    }
    static std::string Inflate(const std::string& raw, size_t size) {
        std::string out(size, '\0');
        z_stream z{};
        // A window of -15 makes zlib inflate raw deflate data with no header or trailer, the form
        // that zip entries hold.
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        // A failed inflate returns a marker text so that the comparison with the content fails.
        return rc == Z_STREAM_END ? out : std::string("<inflate failed>");
    }

    TTempDrive drive;
    std::unique_ptr<TAbZipArchive> archive;
    std::unique_ptr<TAbZipItem> item;
    std::vector<int> progress;
    int abortAt = -1;
    std::function<void()> duringWork;  // runs once, at the first progress report
};

TEST_F(ItemCompression, EmptyFileIsStoredWithOneFinalProgress) {
    const std::string data = Compress("empty.txt", "");
    EXPECT_EQ(data, "");
    EXPECT_EQ(item->CompressionMethod(), 0);
    EXPECT_EQ(item->Checksum(), 0u);
    EXPECT_EQ(item->PackedSize(), 0);
    EXPECT_EQ(item->OriginalSize(), 0);
    EXPECT_EQ(item->VersionNeededToExtract(), 10);
    EXPECT_EQ(progress, std::vector<int>{100});
}

TEST_F(ItemCompression, OneByteIsStored) {
    // A single byte is stored as it is rather than deflated.
    EXPECT_EQ(Compress("one.txt", "x"), "x");
    EXPECT_EQ(item->CompressionMethod(), 0);
    EXPECT_EQ(item->PackedSize(), 1);
    EXPECT_EQ(item->Checksum(), ZlibCrc("x"));
}

TEST_F(ItemCompression, DeflatedItemFieldsAndData) {
    const std::string content = testing::TextLikeBytes(300000, 4);
    const std::string data = Compress("text.txt", content);
    EXPECT_EQ(item->CompressionMethod(), 8);
    EXPECT_EQ(item->GeneralPurposeBitFlag(), 0);
    EXPECT_EQ(item->VersionNeededToExtract(), 20);
    EXPECT_EQ(item->VersionMadeBy(), 20);
    EXPECT_EQ(item->InternalFileAttributes(), 0);
    EXPECT_EQ(item->Checksum(), ZlibCrc(content));
    EXPECT_EQ(item->PackedSize(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(item->OriginalSize(), 300000);
    const int32_t stamp = FileAge(drive.Path("text.txt"));
    // FileAge packs the time in the low 16 bits and the date in the high 16, and the item keeps
    // the two halves apart.
    EXPECT_EQ(item->DosTime(), stamp & 0xFFFF);
    EXPECT_EQ(item->DosDate(), static_cast<uint32_t>(stamp) >> 16);
    EXPECT_EQ(item->Attributes(), static_cast<uint32_t>(FileGetAttr(drive.Path("text.txt"))));
    EXPECT_TRUE(Inflate(data, content.size()) == content);
    // No report of 0 percent is passed on.
    for (int p : progress) EXPECT_GT(p, 0);
}

TEST_F(ItemCompression, StoreProgressOnlyOnChangeNeverZeroAlwaysHundred) {
    archive->CompressionMethodToUse = smStored;
    const std::string content = testing::PseudoRandomBytes(300 * 1024, 5);
    EXPECT_TRUE(Compress("noise.bin", content) == content);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], 0);
        if (i > 0) {
            // Each report must exceed the one before, so an unchanged percent is never repeated.
            EXPECT_GT(progress[i], progress[i - 1]);
        }
    }
    EXPECT_EQ(item->Checksum(), ZlibCrc(content));
}

TEST_F(ItemCompression, MaximumOptionBitStaysOnStoredFallback) {
    archive->DeflationOption = doMaximum;
    const std::string content = testing::PseudoRandomBytes(5000, 6);
    EXPECT_TRUE(Compress("noise.bin", content) == content);
    EXPECT_EQ(item->CompressionMethod(), 0);
    // Incompressible noise falls back to method 0, yet the flag value 2 set for doMaximum stays,
    // with version 10.
    EXPECT_EQ(item->GeneralPurposeBitFlag(), 2);
    EXPECT_EQ(item->VersionNeededToExtract(), 10);
}

TEST_F(ItemCompression, AbortWhileStoringRaisesUserAbortAfterTheData) {
    archive->CompressionMethodToUse = smStored;
    abortAt = 50;
    // With abortAt 50 the abort is asked for midway, yet the last report is 100: the stored data
    // are finished before EAbUserAbort is raised.
    EXPECT_THROW(Compress("noise.bin", testing::PseudoRandomBytes(100000, 7)), EAbUserAbort);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(ItemCompression, AbortWhileDeflatingRaisesAbortProgress) {
    archive->CompressionMethodToUse = smDeflated;
    abortAt = 1;  // literals advance one byte at a time, so every 4096th byte reports
    EXPECT_THROW(Compress("noise.bin", testing::PseudoRandomBytes(200000, 8)), EAbAbortProgress);
    ASSERT_FALSE(progress.empty());
    // Deflation stops with EAbAbortProgress before it reaches 100.
    EXPECT_LT(progress.back(), 100) << ::testing::PrintToString(progress);
}

TEST_F(ItemCompression, StreamInsertionNeedsAStreamAndTakesThePresentMoment) {
    auto streamItem = std::make_unique<TAbZipItem>();
    TMemoryStream out;
    // A null source stream draws EAbZipNoInsertion.
    EXPECT_THROW(InsertStreamItem(*archive, *streamItem, out, nullptr), EAbZipNoInsertion);
    TMemoryStream in;
    in.WriteBuffer("hello hello hello hello", 23);
    in.Seek(0, soFromBeginning);
    streamItem->SetAttributes(0x20);
    InsertStreamItem(*archive, *streamItem, out, &in);
    // The 0x20 set beforehand is cleared, and a non-zero DosDate shows that a date was filled in.
    EXPECT_EQ(streamItem->Attributes(), 0u);
    EXPECT_NE(streamItem->DosDate(), 0);
    EXPECT_EQ(streamItem->OriginalSize(), 23);
    EXPECT_EQ(streamItem->Checksum(), ZlibCrc("hello hello hello hello"));
}

// Another program writing the source while it is packed. Bytes read that
// differ from the size recorded at the start, or a stored block whose
// re-read differs from the first read, fail the item instead of giving an
// entry whose sizes, CRC and data disagree.
TEST_F(ItemCompression, ASourceChangingWhileReadFailsTheItem) {
    const std::string text = testing::TextLikeBytes(300000, 11);
    const std::string noise = testing::PseudoRandomBytes(300000, 12);
    const std::string host = drive.HostPath("source.dbf");
    // Each change runs at the first progress report, after packing has begun: grow appends 5000
    // bytes, shrink cuts the file to 20000 bytes, and rewrite replaces it with other noise.
    const auto grow = [host] { testing::WriteHostFile(host, testing::ReadHostFile(host) + std::string(5000, 'g')); };
    const auto shrink = [host] { std::filesystem::resize_file(host, 20000); };
    const auto rewrite = [host] { testing::WriteHostFile(host, testing::PseudoRandomBytes(300000, 13)); };
    const struct {
        const char* what;
        TAbZipSupportedMethod method;
        const std::string* content;
        std::function<void()> change;
        const char* message;
    } cases[] = {
        {"grows while deflated", smDeflated, &text, grow, "The file changed while it was being read"},
        {"shrinks while deflated", smDeflated, &text, shrink, "The file changed while it was being read"},
        {"grows while stored", smStored, &noise, grow, "The file changed while it was being read"},
        {"shrinks while stored", smStored, &noise, shrink, "The file changed while it was being read"},
        {"rewritten before its stored block is read again", smDeflated, &noise, rewrite,
         "Vantrel deflate error. (Internal cause: the source changed while it was being read)"},
    };
    for (const auto& c : cases) {
        archive->CompressionMethodToUse = c.method;
        duringWork = c.change;
        try {
            Compress("source.dbf", *c.content);
            ADD_FAILURE() << c.what << ": packed without an error";
        } catch (const std::exception& e) {
            // Only the start of the message is compared, so text that follows it does not matter.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.what << ": " << e.what();
        }
        // An empty duringWork proves the progress hook took the change and ran it.
        EXPECT_FALSE(duringWork) << c.what << ": the change never ran";
    }
}

// A read of the source that fails on the host fails the item; it is not
// taken for the end of the file. (The memory file reports size 0, so this is
// the storing road; the compressor's own refill is shown in the deflate tests.)
TEST_F(ItemCompression, AReadErrorOfTheSourceFailsTheItem) {
    // The stream opened from TFailingRead fails its reads on the host, and the resulting
    // EReadError must reach the caller.
    testing::TFailingRead memory;
    std::unique_ptr<TFileStream> source = memory.Open();
    TAbZipItem streamItem;
    TMemoryStream out;
    EXPECT_THROW(InsertStreamItem(*archive, streamItem, out, source.get()), EReadError);
}

TEST_F(ItemCompression, PasswordIsRefusedRatherThanIgnored) {
    archive->Password = "secret";
    // Setting a password makes packing throw rather than go on without it.
    EXPECT_THROW(Compress("a.txt", "data"), EAbException);
}

}  // namespace
}  // namespace tavzip
