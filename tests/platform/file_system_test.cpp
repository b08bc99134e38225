/*
 * Tests the Windows-style file functions over a temporary T: drive: attributes and ages from host
 * mode bits and times, and pattern search with attribute masks. It also covers copy, delete and
 * rename with their Windows refusals, path expansion against the current folder, drive types and
 * free space from the drive table, temp names, stream open modes, and DOS date and time packing.
 * Each test creates files on the host side through TTempDrive and checks the results through drive
 * paths. NamesOf reduces search results to their names so lists can be compared in order.
 */
#include "platform/file_system.h"

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_stream.h"
#include "platform/platform_error.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

// Keeps the order FindFiles returned, so comparisons also check sort order.
std::vector<std::string> NamesOf(const std::vector<TSearchRec>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.Name);
    return names;
}

TEST(FileAttributes, FollowTheHostsModeBitsAndNames) {
    TTempDrive drive;
    drive.WriteFile("plain.txt", "a");
    drive.WriteFile("locked.txt", "b");
    drive.WriteFile(".hidden", "c");
    drive.MakeFolder("Folder");
    // Mode 0444 removes every write bit, which FileGetAttr reports as faReadOnly.
    chmod(drive.HostPath("locked.txt").c_str(), 0444);
    const struct {
        const char* path;
        int32_t attr;
    } cases[] = {
        {"T:\\plain.txt", faArchive},
        {"T:\\locked.txt", faArchive | faReadOnly},
        {"T:\\.hidden", faArchive | faHidden},
        {"T:\\Folder", faDirectory},
        {"T:\\missing.txt", -1},
    };
    // A regular file carries faArchive, a leading dot adds faHidden, a folder has faDirectory
    // alone, and a missing path gives -1.
    for (const auto& c : cases) EXPECT_EQ(FileGetAttr(c.path), c.attr) << c.path;
    // Both lookups ignore case, and each one answers false for the other kind of entry.
    EXPECT_TRUE(FileExists("T:\\PLAIN.TXT"));
    EXPECT_FALSE(FileExists("T:\\Folder"));
    EXPECT_TRUE(DirectoryExists("T:\\folder"));
    EXPECT_FALSE(DirectoryExists("T:\\plain.txt"));
}

TEST(FileAttributes, FileAgeIsTheLocalDosTimeOfTheLastWrite) {
    TTempDrive drive;
    // Local times, and the packed stamp each file must give; a file older
    // than 1980 gives the first moment the packed form holds.
    const struct {
        int year, month, day, hour, minute, second;
        // Worked example: 0x58676DAF is date 0x5867, which splits into 44 years after 1980, month
        // 3 and day 7. Its time 0x6DAF splits into 13, 45 and 15, the 31 seconds halved.
        uint32_t stamp;
    } cases[] = {
        {2024, 3, 7, 13, 45, 31, 0x58676DAFu},
        {1999, 10, 9, 8, 7, 6, 0x274940E3u},
        {1975, 5, 20, 10, 0, 0, 0x00210000u},
    };
    for (const auto& c : cases) {
        drive.WriteFile("dated.txt", "x");
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        // With tm_isdst set to -1, mktime decides whether daylight saving applies, so the file's
        // local time reads back with exactly the listed fields.
        tm.tm_isdst = -1;
        const std::time_t when = std::mktime(&tm);
        const utimbuf times{when, when};
        ASSERT_EQ(utime(drive.HostPath("dated.txt").c_str(), &times), 0);
        EXPECT_EQ(static_cast<uint32_t>(FileAge("T:\\dated.txt")), c.stamp) << c.year;
    }
    // A missing file gives -1 rather than a stamp.
    EXPECT_EQ(FileAge("T:\\nothing.txt"), -1);
}

TEST(DirectorySearch, AttributeMaskDecidesWhichSpecialEntriesAppear) {
    TTempDrive drive;
    drive.WriteFile("data/CAT.DBF", "1");
    drive.WriteFile("data/coauth.dbf", "2");
    drive.WriteFile("data/.secret.dbf", "3");
    drive.WriteFile("data/notes.txt", "4");
    drive.MakeFolder("data/Sub.dbf");
    // Matching ignores case, and results come in byte order, so uppercase names sort before
    // lowercase ones. With mask 0 the hidden file and the folder are left out.
    EXPECT_EQ(NamesOf(FindFiles("T:\\data\\*.DBF", 0)), (std::vector<std::string>{"CAT.DBF", "coauth.dbf"}));
    // faHidden admits .secret.dbf, which sorts first because a dot precedes every letter.
    EXPECT_EQ(NamesOf(FindFiles("T:\\data\\*.dbf", faHidden)),
              (std::vector<std::string>{".secret.dbf", "CAT.DBF", "coauth.dbf"}));
    EXPECT_EQ(NamesOf(FindFiles("T:\\data\\*.dbf", faDirectory)),
              (std::vector<std::string>{"CAT.DBF", "Sub.dbf", "coauth.dbf"}));
    // *.* matches every name. In a subfolder, the faDirectory mask also brings . and .. ahead of
    // the rest.
    EXPECT_EQ(NamesOf(FindFiles("T:\\data\\*.*", faDirectory)),
              (std::vector<std::string>{".", "..", "CAT.DBF", "Sub.dbf", "coauth.dbf", "notes.txt"}));
    // ? stands for exactly one character, so c?t.* matches CAT.DBF but not coauth.dbf.
    EXPECT_EQ(NamesOf(FindFiles("T:\\data\\c?t.*", 0)), (std::vector<std::string>{"CAT.DBF"}));
    EXPECT_TRUE(FindFiles("T:\\nowhere\\*.*", faAnyFile).empty());
    // A drive root lists neither "." nor "..".
    EXPECT_EQ(NamesOf(FindFiles("T:\\*.*", faDirectory)), (std::vector<std::string>{"data"}));
}

TEST(SearchPatterns, ManyStarsStayCheap) {
    // 2000 stars before a B that never occurs would take very long if each star were tried against
    // every split point. The match must still answer false promptly.
    const std::string name(4000, 'A');
    const std::string pattern = std::string(2000, '*') + "B";
    EXPECT_FALSE(SearchPatternMatches(name, pattern));
    // Case is ignored here too: A matches the a in cat, and D*F matches dbf.
    EXPECT_TRUE(SearchPatternMatches("cat.dbf", "*A*.D*F"));
}

TEST(FileOperations, CopyDeleteAndRename) {
    TTempDrive drive;
    drive.WriteFile("a.zip", "first");
    drive.WriteFile("b.zip", "second");
    // With the third argument true, an existing target is left untouched and the copy fails. With
    // false, the target is overwritten.
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\b.zip", true));
    EXPECT_EQ(drive.ReadFile("b.zip"), "second");
    EXPECT_TRUE(CopyFile("T:\\a.zip", "T:\\b.zip", false));
    EXPECT_EQ(drive.ReadFile("b.zip"), "first");
    // The copy carries the source's last-write time.
    EXPECT_EQ(FileAge("T:\\a.zip"), FileAge("T:\\b.zip"));
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\a.zip", false)) << "copying a file onto itself must not truncate it";
    EXPECT_EQ(drive.ReadFile("a.zip"), "first");
    // A missing source or a missing target folder makes the copy fail.
    EXPECT_FALSE(CopyFile("T:\\missing.zip", "T:\\c.zip", false));
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\no\\such\\folder\\c.zip", false));
    // Deletion ignores case. Deleting again fails because nothing is left.
    EXPECT_TRUE(DeleteFile("T:\\A.ZIP"));
    EXPECT_FALSE(FileExists("T:\\a.zip"));
    EXPECT_FALSE(DeleteFile("T:\\a.zip"));
    EXPECT_TRUE(RenameFile("T:\\b.zip", "T:\\c.zip"));
    EXPECT_TRUE(FileExists("T:\\c.zip"));
}

// What the host would allow but Windows refuses, and what never ends or
// never answers: a read-only file is neither deleted nor overwritten by a
// copy, pipes and devices are neither copied from nor onto, and a link is
// deleted or replaced itself, never followed.
TEST(FileOperations, ReadOnlyFilesSpecialFilesAndLinks) {
    TTempDrive drive;
    drive.WriteFile("a.zip", "archive");
    drive.WriteFile("locked.zip", "kept");
    chmod(drive.HostPath("locked.zip").c_str(), 0444);
    ASSERT_EQ(mkfifo(drive.HostPath("pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", drive.HostPath("zero.zip").c_str()), 0);
    drive.WriteFile("outside/target.txt", "not ours");
    ASSERT_EQ(symlink(drive.HostPath("outside/target.txt").c_str(), drive.HostPath("link.zip").c_str()), 0);
    ASSERT_EQ(symlink(drive.HostPath("outside/gone.txt").c_str(), drive.HostPath("dangling.zip").c_str()), 0);

    const struct {
        const char* path;
        bool regular;
    } kinds[] = {{"T:\\a.zip", true},      {"T:\\locked.zip", true}, {"T:\\pipe.zip", false},
                 {"T:\\zero.zip", false},  {"T:\\link.zip", true},   {"T:\\dangling.zip", false},
                 {"T:\\outside", false},   {"T:\\missing.zip", false}};
    // A link counts as regular when its target is a regular file. A dangling link, a link to a
    // device, a pipe, a folder and a missing name do not.
    for (const auto& k : kinds) EXPECT_EQ(IsRegularFile(k.path), k.regular) << k.path;

    // Copies: each returns at once, and only regular files take part.
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\locked.zip", false));
    EXPECT_EQ(drive.ReadFile("locked.zip"), "kept");
    EXPECT_FALSE(CopyFile("T:\\pipe.zip", "T:\\copy.zip", false));
    EXPECT_FALSE(CopyFile("T:\\zero.zip", "T:\\copy.zip", false));
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\pipe.zip", false));
    // None of the refused copies left a target behind.
    EXPECT_FALSE(FileExists("T:\\copy.zip"));

    // Deletion: the read-only file stays (even for root), links go themselves.
    EXPECT_FALSE(DeleteFile("T:\\locked.zip"));
    EXPECT_EQ(drive.ReadFile("locked.zip"), "kept");
    EXPECT_TRUE(DeleteFile("T:\\link.zip"));
    EXPECT_EQ(drive.ReadFile("outside/target.txt"), "not ours");
    EXPECT_TRUE(DeleteFile("T:\\dangling.zip"));
    // Deleting a dangling link does not create its target.
    EXPECT_FALSE(std::filesystem::exists(drive.HostPath("outside/gone.txt")));

    // Replacing rename: over a file, over a link (the link goes, its target
    // stays), never over a read-only file or a folder.
    ASSERT_EQ(symlink(drive.HostPath("outside/target.txt").c_str(), drive.HostPath("link.zip").c_str()), 0);
    drive.WriteFile("new1.zip", "one");
    drive.WriteFile("new2.zip", "two");
    EXPECT_TRUE(RenameFileReplacing("T:\\new1.zip", "T:\\a.zip"));
    EXPECT_EQ(drive.ReadFile("a.zip"), "one");
    EXPECT_TRUE(RenameFileReplacing("T:\\new2.zip", "T:\\link.zip"));
    EXPECT_FALSE(std::filesystem::is_symlink(drive.HostPath("link.zip")));
    EXPECT_EQ(drive.ReadFile("link.zip"), "two");
    EXPECT_EQ(drive.ReadFile("outside/target.txt"), "not ours");
    drive.WriteFile("new3.zip", "three");
    // Refused renames leave both the source and the target as they were.
    EXPECT_FALSE(RenameFileReplacing("T:\\new3.zip", "T:\\locked.zip"));
    EXPECT_FALSE(RenameFileReplacing("T:\\new3.zip", "T:\\outside"));
    EXPECT_EQ(drive.ReadFile("locked.zip"), "kept");
    EXPECT_EQ(drive.ReadFile("new3.zip"), "three");
}

// Names that differ only in letter case: a name without wildcards finds one
// entry, the one opening that name reads. Links and special files carry
// their own attribute bits.
TEST(DirectorySearch, OneNameOneEntryAndTheKindOfEachEntry) {
    TTempDrive drive;
    drive.WriteFile("Backup/CAT.DBF", "upper");
    drive.WriteFile("Backup/cat.dbf", "lower");
    drive.WriteFile("Backup/Cat.Dbf", "mixed");
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"T:\\Backup\\CAT.DBF", {"CAT.DBF"}},
        {"T:\\Backup\\cat.dbf", {"cat.dbf"}},
        {"T:\\Backup\\CAT.dbf", {"CAT.DBF"}},  // no exact name: the first in byte order
        {"T:\\Backup\\*.DBF", {"CAT.DBF", "Cat.Dbf", "cat.dbf"}},
    };
    // A pattern without wildcards yields a single entry, even though three names match it without
    // regard to case.
    for (const auto& c : cases) EXPECT_EQ(NamesOf(FindFiles(c.pattern, 0)), c.names) << c.pattern;
    // Opening the same mixed-case name reads the entry the search chose, CAT.DBF.
    TFileStream opened("T:\\Backup\\CAT.dbf", fmOpenRead);
    char five[5];
    opened.ReadBuffer(five, 5);
    EXPECT_EQ(std::string(five, 5), "upper");

    drive.WriteFile("kinds/plain.zip", "p");
    ASSERT_EQ(symlink(drive.HostPath("kinds/plain.zip").c_str(), drive.HostPath("kinds/link.zip").c_str()), 0);
    ASSERT_EQ(mkfifo(drive.HostPath("kinds/pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", drive.HostPath("kinds/null.zip").c_str()), 0);
    std::map<std::string, int32_t> attrs;
    // Mask 0 still lists links and special files; their kind shows only in extra attribute bits.
    for (const TSearchRec& e : FindFiles("T:\\kinds\\*.zip", 0)) attrs[e.Name] = e.Attr;
    EXPECT_EQ(attrs["plain.zip"], faArchive);
    EXPECT_EQ(attrs["link.zip"], faArchive | faSymLink);
    EXPECT_EQ(attrs["pipe.zip"], faArchive | faDevice);
    // A link to a device carries both the device and the link bit.
    EXPECT_EQ(attrs["null.zip"], faArchive | faDevice | faSymLink);
}

TEST(Paths, ExpandFileNameFoldsAgainstTheCurrentFolder) {
    TTempDrive drive;
    drive.MakeFolder("work");
    // From here on, relative names resolve against T:\work.
    ASSERT_TRUE(SetCurrentDir("T:\\work"));
    EXPECT_EQ(GetCurrentDir(), "T:\\work");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"file.txt", "T:\\work\\file.txt"},   {"..\\x\\.\\y", "T:\\x\\y"},
        {"\\root.txt", "T:\\root.txt"},        {"C:\\a\\..\\b", "C:\\b"},
        {"t:sub/f", "T:\\work\\sub\\f"},       {"D:rel", "D:\\rel"},
        {"T:\\dir\\", "T:\\dir\\"},            {"\\\\server\\share\\f", "\\\\server\\share\\f"},
        {"..\\..\\..", "T:\\"},
    };
    // A lowercase drive letter and forward slashes are normalised, and a drive-relative name on
    // another drive is taken from that drive's root. A trailing backslash survives, a UNC path is
    // left as is, and extra .. stops at the drive root.
    for (const auto& c : cases) EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
    // HostPathOf resolves a relative name against the current folder before mapping it to the
    // host, and DrivePathOf maps a host path back.
    EXPECT_EQ(HostPathOf("file.txt"), drive.HostPath("work/file.txt"));
    EXPECT_EQ(DrivePathOf(drive.HostPath("work/f.txt")), "T:\\work\\f.txt");
}

TEST(Drives, TypesAndFreeSpaceComeFromTheTable) {
    const std::string usb = testing::MakeHostTempFolder("usb");
    {
        // The third argument is a drive table setting added beside T:, so E and N point at the
        // same host folder with different types.
        TTempDrive drive('T', "fixed", "E=removable:" + usb + ";N=network:" + usb);
        EXPECT_EQ(GetDriveType("T:\\"), TDriveType::Fixed);
        // The type comes from the letter alone, however deep the path.
        EXPECT_EQ(GetDriveType("E:\\anything\\below"), TDriveType::Removable);
        EXPECT_EQ(GetDriveType("N:\\"), TDriveType::Remote);
        // A letter not in the table reports NoRootDir, and its free space query below fails.
        EXPECT_EQ(GetDriveType("Q:\\"), TDriveType::NoRootDir);
        TDiskFreeSpace space;
        ASSERT_TRUE(GetDiskFreeSpace("T:\\", space));
        EXPECT_GT(space.BytesPerSector, 0u);
        uint64_t available = 0, total = 0, free = 0;
        ASSERT_TRUE(GetDiskFreeSpaceEx("E:\\", available, total, free));
        EXPECT_GE(total, available);
        EXPECT_FALSE(GetDiskFreeSpaceEx("Q:\\", available, total, free));
    }
    // The host folder is removed only after the drive that uses it has gone out of scope.
    testing::RemoveHostTree(usb);
}

TEST(TempNames, UniqueNamesAreCreatedAndNamesForANumberAreOnlyFormed) {
    TTempDrive drive;
    // A unique number of 0 makes the call pick a free name and create the file.
    const std::string first = GetTempFileName("T:\\", "VMS", 0);
    const std::string second = GetTempFileName("T:\\", "VMSX", 0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind("T:\\VMS", 0), 0u) << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(FileExists(first));
    EXPECT_TRUE(FileExists(second));
    // A nonzero number only forms the name from the prefix, the number and .TMP, without creating
    // anything.
    EXPECT_EQ(GetTempFileName("T:\\", "VMS", 1), "T:\\VMS1.TMP");
    EXPECT_FALSE(FileExists("T:\\VMS1.TMP"));
    // An unknown drive gives an empty name.
    EXPECT_TRUE(GetTempFileName("Q:\\", "VMS", 0).empty());
}

TEST(FileStreams, OpenModesAndErrors) {
    TTempDrive drive;
    {
        TFileStream out("T:\\data.bin", fmCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.Size(), 11);
        // Shrinking the file moves a position beyond the new end back to that end.
        out.SetSize(5);
        EXPECT_EQ(out.Position(), 5);
    }
    EXPECT_EQ(drive.ReadFile("data.bin"), "hello");
    {
        // The name is opened without regard to case, and ShareMode reports the share flag it was
        // opened with.
        TFileStream io("T:\\DATA.BIN", fmOpenReadWrite | fmShareDenyWrite);
        EXPECT_EQ(io.ShareMode(), fmShareDenyWrite);
        io.Seek(-2, soFromEnd);
        char two[2];
        io.ReadBuffer(two, 2);
        EXPECT_EQ(std::string(two, 2), "lo");
        char more[4];
        // At the end, Read returns 0, while ReadBuffer, which needs every byte, throws.
        EXPECT_EQ(io.Read(more, 4), 0);
        EXPECT_THROW(io.ReadBuffer(more, 1), EReadError);
    }
    try {
        TFileStream missing("T:\\missing.bin", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"T:\\missing.bin\". The system cannot find the file specified.");
        // The code is the Windows error number that goes with the file-not-found reason in the
        // message.
        EXPECT_EQ(e.Code(), 2);
    }
    // A missing folder fails creation with EFCreateError; an unknown drive fails opening with
    // EFOpenError.
    EXPECT_THROW(TFileStream("T:\\no\\folder\\x.bin", fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream("Q:\\x.bin", fmOpenRead), EFOpenError);
}

// The packed values are written out: date bits 15-9 years since 1980, 8-5
// month, 4-0 day; time bits 15-11 hour, 10-5 minute, 4-0 seconds halved.
// Moments outside 1980 to 2107 take the nearest end of the range.
TEST(Clock, DosDateAndTimePacking) {
    // Worked example: 1980-01-01 00:00:01 packs to date 0x0021, which is year 0, month 1 and day
    // 1. Its time is 0, because halving loses the odd second.
    const struct {
        int year, month, day, hour, minute, second;
        uint16_t date, time;
    } cases[] = {
        {2026, 12, 15, 23, 59, 59, 0x5D8F, 0xBF7D},
        {2000, 2, 29, 12, 34, 56, 0x285D, 0x645C},
        {1999, 10, 9, 8, 7, 6, 0x2749, 0x40E3},
        {1980, 1, 1, 0, 0, 1, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
        // Before 1980: the first moment the packed form holds.
        {1979, 12, 31, 23, 59, 59, 0x0021, 0x0000},
        {1970, 6, 15, 12, 30, 0, 0x0021, 0x0000},
        {1601, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        // After 2107: the last.
        {2108, 1, 1, 0, 0, 0, 0xFF9F, 0xBF7D},
        {2200, 7, 4, 9, 15, 20, 0xFF9F, 0xBF7D},
    };
    // Worked example: 2026-12-15 gives 46 years, month 12 and day 15, packed as 0x5D8F. 23:59:59
    // gives hour 23, minute 59 and 29 halved seconds, packed as 0xBF7D.
    for (const auto& c : cases) {
        TLocalDateTime t;
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        t.hour = c.hour;
        t.minute = c.minute;
        t.second = c.second;
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(DosDateOf(t), c.date);
        EXPECT_EQ(DosTimeOf(t), c.time);
        // DosDateTimeOf puts the date in the upper 16 bits and the time in the lower 16.
        EXPECT_EQ(static_cast<uint32_t>(DosDateTimeOf(t)), static_cast<uint32_t>(c.date) << 16 | c.time);
    }
}

}  // namespace
}  // namespace tavzip
