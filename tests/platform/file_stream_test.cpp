// The file stream's promises: a failing host read raises with the host's
// reason (a short count is the end of the file and nothing else), only
// regular files are opened and opening never waits on a pipe, and a file
// opened to be deleted on close leaves nothing behind.
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "support/failing_read.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

TEST(FileStreamReads, HostReadErrorRaisesWithTheReasonAfterTheBytesBeforeIt) {
    TTempDrive drive;  // C: is the host's root
    testing::TFailingRead memory;
    std::unique_ptr<TFileStream> mem = memory.Open();
    const int64_t start = mem->Position();
    std::vector<uint8_t> buffer(static_cast<size_t>(memory.Readable()));
    // Up to the hole the bytes come back whole: a full count.
    ASSERT_EQ(mem->Read(buffer.data(), memory.Readable()), memory.Readable());
    EXPECT_EQ(std::memcmp(buffer.data(), memory.Bytes(), buffer.size()), 0);
    // At the hole the host fails: no short count, the error with its reason.
    try {
        mem->Read(buffer.data(), 100);
        FAIL() << "a failing read returned a count";
    } catch (const EReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Read error in file \"C:\\proc\\self\\mem\": " + std::string(std::strerror(EIO)));
    }
    // A read that starts before the hole and runs into it raises too.
    mem->Seek(start + memory.Readable() - 10, soFromBeginning);
    EXPECT_THROW(mem->Read(buffer.data(), 20), EReadError);
}

TEST(FileStreamReads, ShortCountOnlyAtTheEnd) {
    TTempDrive drive;
    drive.WriteFile("ten.bin", "0123456789");
    TFileStream file("T:\\ten.bin", fmOpenRead);
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_EQ(file.Read(buffer, 16), 6);
    EXPECT_EQ(file.Read(buffer, 16), 0);
}

// Opening a pipe would wait for a writer; a device or a link to one never
// ends. Each is refused at once with the same clear reason, for reading and
// for creating, and a folder as before.
TEST(FileStreamOpens, OnlyRegularFilesAndNeverWaitingOnAPipe) {
    TTempDrive drive;
    ASSERT_EQ(mkfifo(drive.HostPath("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", drive.HostPath("zero.dbf").c_str()), 0);
    drive.WriteFile("real.dbf", "data");
    ASSERT_EQ(symlink(drive.HostPath("real.dbf").c_str(), drive.HostPath("linked.dbf").c_str()), 0);
    drive.MakeFolder("folder");
    const struct {
        const char* path;
        uint16_t mode;
        const char* reason;  // nullptr: opens
    } cases[] = {
        {"T:\\pipe", fmOpenRead, "It is not a regular file."},
        {"T:\\pipe", fmOpenWrite, "It is not a regular file."},
        {"T:\\pipe", fmCreate, "It is not a regular file."},
        {"T:\\zero.dbf", fmOpenRead, "It is not a regular file."},
        {"T:\\folder", fmOpenRead, "Access is denied."},
        {"T:\\real.dbf", fmOpenRead, nullptr},
        {"T:\\linked.dbf", fmOpenRead, nullptr},  // a link to a regular file is that file
    };
    for (const auto& c : cases) {
        auto opening = std::async(std::launch::async, [&c]() -> std::string {
            try {
                TFileStream file(c.path, c.mode);
                return "opened";
            } catch (const EStreamError& e) {
                return e.what();
            }
        });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release the waiting open so the test can end, then fail.
            const int writer = open(drive.HostPath("pipe").c_str(), O_RDWR | O_NONBLOCK);
            opening.wait();
            close(writer);
            FAIL() << c.path << " waited";
        }
        const std::string verb = c.mode == fmCreate ? "create" : "open";
        const std::string expected =
            c.reason ? "Cannot " + verb + " file \"" + c.path + "\". " + c.reason : std::string("opened");
        EXPECT_EQ(opening.get(), expected) << c.path << " mode " << c.mode;
    }
}

TEST(FileStreamLifetime, DeleteOnCloseLeavesNoNameAndNothingAfterward) {
    TTempDrive drive;
    drive.WriteFile("VMS1.TMP", "");
    {
        TFileStream swap("T:\\VMS1.TMP", fmOpenReadWrite | fmShareExclusive, TFileLifetime::flDeleteOnClose);
        EXPECT_FALSE(FileExists("T:\\VMS1.TMP"));  // the name is gone at once
        swap.WriteBuffer("paged out", 9);
        swap.Seek(0, soFromBeginning);
        char back[9];
        swap.ReadBuffer(back, 9);
        EXPECT_EQ(std::string(back, 9), "paged out");
        EXPECT_EQ(testing::OpenFilesUnder(drive.HostRoot()).size(), 1u);
    }
    EXPECT_TRUE(testing::OpenFilesUnder(drive.HostRoot()).empty());
    EXPECT_TRUE(std::filesystem::is_empty(drive.HostRoot()));
}

}  // namespace
}  // namespace tavzip
