// The Win32 host side: real drives, UTF-8 names through the wide calls,
// the system's sharing modes and temporary names, native socket error
// numbers, and the program's own version resource.
#include <gtest/gtest.h>
#include "platform/windows_api.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/shell_open.h"
#include "platform/socket.h"
#include "formats/version_info.h"
#include "support/mail_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

// Folds ASCII letters byte by byte so that the system's temporary names compare whatever case it
// chose. The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
std::string UpperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(Win32FileSystem, DrivesAreTheSystemsOwn) {
    EXPECT_EQ(GetDriveType("C:\\"), TDriveType::Fixed);
    // A path below the root reports its drive's type too.
    EXPECT_EQ(GetDriveType("C:\\Windows\\System32"), TDriveType::Fixed);
    char missing = 0;
    // Scans Z down to D for the first letter whose bit (bit 0 for A) is clear in the logical-drive
    // mask. The loop stops at the first one found, and the assert fails only if every letter from
    // D to Z is in use.
    for (char letter = 'Z'; letter >= 'D' && !missing; --letter)
        if (GetLogicalDrives() >> (letter - 'A') & 1) continue; else missing = letter;
    ASSERT_NE(missing, 0);
    // A letter with no drive behind it reports NoRootDir rather than failing.
    EXPECT_EQ(GetDriveType(std::string(1, missing) + ":\\"), TDriveType::NoRootDir);
    TDiskFreeSpace space;
    ASSERT_TRUE(GetDiskFreeSpace("C:\\", space));
    EXPECT_GT(space.BytesPerSector, 0u);
}

TEST(Win32FileSystem, NamesOutsideAsciiRoundTrip) {
    TTempDrive drive;
    const std::string folder = drive.Path("B\xC3\xBC" "cher");        // Bücher
    const std::string file = folder + "\\Katalog-\xC3\xB1-\xE6\x9B\xB8.txt";  // ñ, 書
    ASSERT_TRUE(CreateDir(folder));
    {
        TFileStream out(file, fmCreate);
        out.WriteBuffer("twelve bytes", 12);
    }
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(FileSizeOf(file), 12);
    // Attribute 0 asks for plain files, and the name comes back in UTF-8 exactly as written.
    const std::vector<TSearchRec> found = FindFiles(folder + "\\*.txt", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name, "Katalog-\xC3\xB1-\xE6\x9B\xB8.txt");
    EXPECT_EQ(found[0].Attr & faArchive, faArchive);
    const std::string copy = drive.Path("copy-\xC3\xA9.txt");
    // The third argument refuses to replace an existing destination, so the second call fails and
    // the first copy's content stays.
    EXPECT_TRUE(CopyFile(file, copy, true));
    EXPECT_FALSE(CopyFile(file, copy, true));  // exists: left alone
    EXPECT_EQ(drive.ReadFile("copy-\xC3\xA9.txt"), "twelve bytes");
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
}

TEST(Win32FileSystem, FileAgeIsTheLocalDosTimeOfTheLastWrite) {
    TTempDrive drive;
    drive.WriteFile("stamp.txt", "x");
    // SYSTEMTIME's fields are year, month, day of week (ignored by the conversion), day, hour,
    // minute, second and milliseconds. The local time is turned into UTC under the current zone
    // rules, so FileAge, which reports local time, should give it back unchanged.
    SYSTEMTIME local{2026, 3, 0, 4, 5, 6, 8, 0};
    SYSTEMTIME universal{};
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal));
    FILETIME written{};
    ASSERT_TRUE(SystemTimeToFileTime(&universal, &written));
    // Write-attributes access is enough for SetFileTime, and only the last-write time is set.
    HANDLE h = CreateFileW(L"T:\\stamp.txt", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    CloseHandle(h);
    // 2026-03-04 packed is 0x5C64, 05:06:08 is 0x28C4.
    EXPECT_EQ(static_cast<uint32_t>(FileAge("T:\\stamp.txt")), 0x5C6428C4u);
    // A missing file gives -1.
    EXPECT_EQ(FileAge("T:\\missing.txt"), -1);
}

TEST(Win32FileSystem, TemporaryNamesComeFromTheSystem) {
    TTempDrive drive;
    // The system names them ".tmp"; names are case-blind here.
    EXPECT_EQ(UpperCase(GetTempFileName("T:\\", "VMSX", 1)), "T:\\VMS1.TMP");
    EXPECT_FALSE(FileExists("T:\\VMS1.TMP"));
    // With 0 the system picks the number itself and creates the empty file to claim the name, so a
    // second call gets another name.
    const std::string made = GetTempFileName("T:\\", "VMS", 0);
    EXPECT_EQ(made.rfind("T:\\VMS", 0), 0u) << made;
    EXPECT_TRUE(FileExists(made));
    EXPECT_NE(GetTempFileName("T:\\", "VMS", 0), made);
    EXPECT_EQ(GetTempPath().back(), '\\');
}

TEST(Win32FileStream, OpenFailuresCarryTheSystemsNumbers) {
    TTempDrive drive;
    try {
        TFileStream missing("T:\\missing.dbf", fmOpenRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError& e) {
        // 2 and 3 are the Win32 codes for a missing file and a missing path. The message joins the
        // program's own sentence to the system's text.
        EXPECT_EQ(e.Code(), 2);
        EXPECT_STREQ(e.what(), "Cannot open file \"T:\\missing.dbf\". The system cannot find the file specified.");
    }
    try {
        TFileStream missing("T:\\Nowhere\\new.zip", fmCreate);
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Code(), 3);
    }
    drive.MakeFolder("Folder");
    // A folder cannot be opened as a file stream.
    EXPECT_THROW(TFileStream("T:\\Folder", fmOpenRead), EFOpenError);
    // Sharing is advisory: a second writer beside a deny-write reader, as the
    // save procedure opens the archive beside the archive's own handle.
    drive.WriteFile("shared.dbf", "data");
    TFileStream reader("T:\\shared.dbf", fmOpenRead | fmShareDenyWrite);
    TFileStream writer("T:\\shared.dbf", fmOpenReadWrite | fmShareDenyWrite);
    writer.SetSize(2);
    // The reader sees the writer's new size, so the test expects Size to be asked of the file each
    // time rather than kept from the open.
    EXPECT_EQ(reader.Size(), 2);
    EXPECT_EQ(reader.ShareMode(), fmShareDenyWrite);
}

TEST(Win32Socket, ErrorNumbersAreWinsocksOwn) {
    TTcpSocket socket;
    socket.Allocate();
    try {
        socket.Connect("127.0.0.1", testing::ClosedLoopbackPort());
        ADD_FAILURE() << "connected to a closed port";
    } catch (const ESocketError& e) {
        // The expected text carries WSAECONNREFUSED's number, 10061, and a CRLF before the
        // system's sentence.
        EXPECT_EQ(e.Code(), WSAECONNREFUSED);
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    // Names under the reserved .invalid top-level domain never resolve, so the lookup must throw.
    EXPECT_THROW(ResolveHostIPv4("no-such-host.invalid"), ESocketError);
}

TEST(Win32Shell, OpenAnswersWithTheShellsOwnResultCodes) {
    TTempDrive drive;
    // Nothing to open: the shell's "file not found" (2) or "path not found" (3).
    const int missing = ShellOpenDocument("T:\\no such folder\\nothing.tavzip-test");
    // Either code passes, because the shell may report the missing folder either way.
    EXPECT_TRUE(missing == kShellErrorFileNotFound || missing == kShellErrorPathNotFound) << missing;
    // A program that is not there, asked to open an address.
    EXPECT_EQ(ShellOpenDocument("https://survey.example.com/?action=tavupload", "T:\\missing-opener.exe"),
              kShellErrorFileNotFound);
}

TEST(Win32Program, OwnVersionAndFolderComeFromTheExecutable) {
    TStVersionInfo info("not read");
    // The expected value is the running test executable's own file version.
    EXPECT_EQ(info.FileVersion(), "1.3.3.0");
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::string folder = ExecutableFolder();
    // ExecutableFolder keeps the trailing separator, so a file name can be appended to it
    // directly.
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(FileExists(folder + "platform_tests.exe")) << folder;
}

}  // namespace
}  // namespace tavzip
