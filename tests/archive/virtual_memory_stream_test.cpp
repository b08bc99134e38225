#include "archive/virtual_memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/archive_errors.h"
#include "platform/file_system.h"
#include "support/archive_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

class SwapStream : public ::testing::Test {
protected:
    void SetUp() override {
        drive.MakeFolder("swap");
        stream.SetSwapFileDirectory(drive.Path("swap"));
    }
    // Swap files this process holds in the swap folder. On Linux a swap file
    // never has a name there: it is deleted as soon as it is open, so it
    // cannot outlive the process (Windows keeps the name of a file to be
    // deleted on close until the last handle goes).
    int SwapFiles() const {
        if (!testing::FilesToDeleteOnCloseKeepTheirNames())
            for (const auto& e : std::filesystem::directory_iterator(drive.HostPath("swap")))
                ADD_FAILURE() << "a name in the swap folder: " << e.path();
        int n = 0;
        for (const std::string& path : testing::OpenFilesUnder(drive.HostPath("swap")))
            if (std::filesystem::path(path).filename().string().rfind("VMS", 0) == 0) ++n;
        return n;
    }
    TTempDrive drive;
    TAbVirtualMemoryStream stream;
};

// The memory limit is 100 KiB: one byte more must page out, no less.
TEST_F(SwapStream, SwapFileAppearsOnlyPastHundredKilobytes) {
    const std::string data = testing::PseudoRandomBytes(102400, 1);
    stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(SwapFiles(), 0);
    EXPECT_TRUE(stream.SwapFileName().empty());
    EXPECT_EQ(stream.PagesInMemory(), 25);
    stream.WriteBuffer("x", 1);
    EXPECT_EQ(SwapFiles(), 1);
    EXPECT_LE(stream.PagesInMemory(), 25);
}

TEST_F(SwapStream, MegabyteRoundTripAndSwapFileRemoved) {
    const std::string data = testing::PseudoRandomBytes(1 << 20, 2);
    {
        TAbVirtualMemoryStream big;
        big.SetSwapFileDirectory(drive.Path("swap"));
        // Uneven pieces so writes straddle page boundaries.
        for (size_t at = 0; at < data.size(); at += 5000)
            big.WriteBuffer(data.data() + at, static_cast<int32_t>(std::min<size_t>(5000, data.size() - at)));
        EXPECT_EQ(big.Size(), 1 << 20);
        EXPECT_EQ(SwapFiles(), 1);
        big.Seek(0, soFromBeginning);
        std::string back(data.size(), '\0');
        EXPECT_EQ(big.Read(back.data(), static_cast<int32_t>(back.size())), 1 << 20);
        EXPECT_TRUE(back == data);
        // Random access after paging: a range in the middle.
        big.Seek(777777, soFromBeginning);
        char middle[9000];
        ASSERT_EQ(big.Read(middle, sizeof middle), 9000);
        EXPECT_EQ(std::string(middle, sizeof middle), data.substr(777777, 9000));
        // Overwrite in the middle, then read it back.
        big.Seek(4000, soFromBeginning);
        big.WriteBuffer("ABCDEFGH", 8);
        big.Seek(4000, soFromBeginning);
        char eight[8];
        big.ReadBuffer(eight, 8);
        EXPECT_EQ(std::string(eight, 8), "ABCDEFGH");
        EXPECT_EQ(big.Size(), 1 << 20);
    }
    EXPECT_EQ(SwapFiles(), 0);
}

TEST_F(SwapStream, ReadsStopAtTheSize) {
    stream.WriteBuffer("0123456789", 10);
    char buffer[32];
    stream.Seek(10, soFromBeginning);
    EXPECT_EQ(stream.Read(buffer, 5), 0);
    stream.Seek(50, soFromBeginning);
    EXPECT_EQ(stream.Read(buffer, 5), 0);
    stream.Seek(6, soFromBeginning);
    EXPECT_EQ(stream.Read(buffer, 32), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
}

TEST_F(SwapStream, WritingPastTheEndLeavesZeros) {
    stream.WriteBuffer("abc", 3);
    EXPECT_EQ(stream.Seek(10, soFromEnd), 13);
    stream.WriteBuffer("z", 1);
    EXPECT_EQ(stream.Size(), 14);
    stream.Seek(0, soFromBeginning);
    char buffer[14];
    stream.ReadBuffer(buffer, 14);
    EXPECT_EQ(std::string(buffer, 14), std::string("abc") + std::string(10, '\0') + "z");
    EXPECT_EQ(stream.Seek(-2, soFromCurrent), 12);
}

TEST_F(SwapStream, BadOriginIsRefusedWithItsNumber) {
    try {
        stream.Seek(0, 3);
        FAIL() << "origin 3 accepted";
    } catch (const EAbVMSInvalidOrigin& e) {
        EXPECT_STREQ(e.what(), "VMS: invalid origin 3, should be 0, 1, 2");
    }
}

TEST(SwapStreamFolder, MissingSwapFolderFallsBackToTemporaryFolder) {
    TTempDrive drive;
    TAbVirtualMemoryStream stream;
    stream.SetSwapFileDirectory(drive.Path("no\\such\\folder"));
    const std::string data = testing::PseudoRandomBytes(200000, 3);
    stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    ASSERT_FALSE(stream.SwapFileName().empty());
    EXPECT_EQ(stream.SwapFileName().rfind(GetTempPath(), 0), 0u) << stream.SwapFileName();
    if (!testing::FilesToDeleteOnCloseKeepTheirNames()) {
        EXPECT_FALSE(FileExists(stream.SwapFileName()));  // open, and already without a name
    }
    const std::vector<std::string> open = testing::OpenFilesUnder(HostPathOf(GetTempPath()));
    EXPECT_NE(std::find(open.begin(), open.end(), HostPathOf(stream.SwapFileName())), open.end());
    stream.Seek(0, soFromBeginning);
    std::string back(data.size(), '\0');
    stream.ReadBuffer(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_TRUE(back == data);
}

// A swap folder where no file can be made: one without write permission
// where that stops this process, else (root) a small disk of its own with no
// file left to give, which stops everyone.
TEST(SwapStreamFolder, UnwritableSwapFolderRaisesOpenSwap) {
    TTempDrive drive;
    drive.MakeFolder("swap");
    const std::string host = drive.HostPath("swap");
    bool mounted = false;
    if (testing::ReadOnlyFoldersRefuseWrites()) {
        std::filesystem::permissions(host, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    } else {
        mounted = testing::MountSmallDisk(host, "64k", /*readOnly=*/false, /*files=*/1);
        if (!mounted) GTEST_SKIP() << "this process writes into read-only folders and may not mount a small disk";
    }
    TAbVirtualMemoryStream stream;
    stream.SetSwapFileDirectory(drive.Path("swap"));
    const std::string data = testing::PseudoRandomBytes(200000, 3);
    try {
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        ADD_FAILURE() << "a swap file was made in " << stream.SwapFileName();
    } catch (const EAbVMSErrorOpenSwap& e) {
        EXPECT_EQ(std::string(e.what()), "VMS: Cannot open swap file " + drive.Path("swap\\VMS*.TMP"));
    }
    EXPECT_EQ(stream.SwapFileName(), "");
    if (mounted)
        testing::UnmountSmallDisk(host);
    else
        std::filesystem::permissions(host, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace tavzip
