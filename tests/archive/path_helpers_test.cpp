/*
 * Tests the archive path helpers, first as pure functions on strings and then against a temporary
 * drive letter. The helpers cover classifying and trimming paths, matching wildcards, whole-number
 * percentages, expanding masks into file lists, finding the on-disk casing of a path, measuring
 * free space and making temporary names. Table-driven cases feed each helper directly and name the
 * failing row in the message. The file-system tests first build a TTempDrive that maps a letter
 * such as T: onto a host folder, write files into it, and then call the helpers with drive-letter
 * paths. Tests that need removable or RAM-disk drives, or a mount, skip themselves when the host
 * cannot provide them.
 */
#include "archive/path_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include "archive/archive_errors.h"
#include "platform/file_system.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

// The expected kinds are 0 for a bare name and for the empty string, and 1 for a relative path
// with either separator. Kind 2 is for a path anchored by a drive letter or a UNC prefix,
// including the drive-relative form C:CAT.DBF.
TEST(PathHelpers, PathKind) {
    const struct {
        const char* path;
        int kind;
    } cases[] = {{"CAT.DBF", 0},      {"Backup\\CAT.DBF", 1},       {"Backup/CAT.DBF", 1},
                 {"C:\\CAT.DBF", 2},  {"\\\\server\\share\\f", 2}, {"C:CAT.DBF", 2},
                 {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(PathKind(c.path), c.kind) << c.path;
}

TEST(PathHelpers, TrailingBackslashAndLeadingDots) {
    // An empty path and a bare C: get no backslash, so a drive-relative specifier is not turned
    // into the drive root. A path that already ends in a backslash is left as it is.
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(WithTrailingBackslash("C:"), "C:");
    EXPECT_EQ(WithTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(WithTrailingBackslash("C:\\Data"), "C:\\Data\\");
    // The string has an explicit length of 2 and ends in NUL. It comes back unchanged, so no
    // backslash is added after a trailing NUL.
    EXPECT_EQ(WithTrailingBackslash(std::string("x\0", 2)), std::string("x\0", 2));
    EXPECT_EQ(StripLeadingDots("..\\..\\a\\..\\b"), "a\\..\\b");
    // Dots that are not a whole segment, as in ..a, belong to the name and are kept.
    EXPECT_EQ(StripLeadingDots("..a"), "..a");
}

// The drive letter with its colon is dropped, and so is a \\server\share or //server/share prefix,
// together with the separator after it. Forward slashes become backslashes, so C:/a/b.txt gives
// a\b.txt, and relative paths pass through unchanged.
TEST(PathHelpers, RemoveDrivePart) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Pelmark\\Backup\\CAT.DBF", "Pelmark\\Backup\\CAT.DBF"},
        {"\\\\server\\share\\dir\\f.txt", "dir\\f.txt"},
        {"//server/share/f.txt", "f.txt"},
        {"CAT.DBF", "CAT.DBF"},
        {"C:CAT.DBF", "CAT.DBF"},
        {"C:/a/b.txt", "a\\b.txt"},
        {"Backup\\CAT.DBF", "Backup\\CAT.DBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoveDrivePart(c.in), c.out) << c.in;
}

// Matching is case-sensitive, so cat.dbf does not match CAT.DBF. A * may match nothing, as AB
// against A*B* shows, while ? needs exactly one character, and *.* matches a name with no dot. An
// empty pattern matches only an empty name, and * alone does not match an empty name.
TEST(PathHelpers, WildcardMatch) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"CAT.DBF", "*.DBF", true},   {"CAT.DBF1", "*.DBF", false}, {"CAT.DBF", "C?T.*", true},
        {"README", "*.*", true},      {"README", "*", true},        {"", "", true},
        {"", "*", false},             {"A", "", false},             {"CAT.DBF", "CAT.DBF", true},
        {"CAT.DBF", "cat.dbf", false}, {"AB", "A*B*", true},        {"ABC", "A?", false},
        {"AXBXC", "A*B*C", true},     {"AXBXD", "A*B*C", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    // Many stars cannot make a failing match explode.
    std::string pattern;
    // This builds 300 *A pairs and tests them against 5000 A's followed by B. The trailing C can
    // never match, so a naive backtracking matcher would try a vast number of ways to share the
    // A's among the stars before it failed.
    for (int i = 0; i < 300; ++i) pattern += "*A";
    EXPECT_FALSE(WildcardMatch(std::string(5000, 'A') + "B", pattern + "C"));
}

// Expected values: 1/3 gives 33 and 31/30 is clamped to 100, while a zero or negative total gives
// 0. Equal totals as large as 2147483647 must still give 100, so part*100 must not be computed in
// int32_t, because 2147483647*100 is far outside its range.
TEST(PathHelpers, Percentage) {
    const struct {
        int32_t part, total;
        int expected;
    } cases[] = {{9, 30, 30},  {27, 30, 90},  {5, 0, 0},   {5, -3, 0}, {20000000, 20000000, 100},
                 {31, 30, 100}, {0, 30, 0},   {1, 3, 33},  {2147483647, 2147483647, 100},
                 {1000000000, 2000000000, 50}};
    for (const auto& c : cases) EXPECT_EQ(Percentage(c.part, c.total), c.expected) << c.part << "/" << c.total;
}

// A name without wildcards is reported only if it exists. The dot-prefixed file is left out under
// attribute mask 0. The mask *.dbf finds the upper-case .DBF files, and with the last argument
// true it also descends into Old. The order is compared too: the folder's own files come before
// those of the subfolder.
TEST(PathHelpers, FindMatchingFilesHonoursMasksAttributesAndRecursion) {
    TTempDrive drive;
    drive.WriteFile("Backup/CAT.DBF", "1");
    drive.WriteFile("Backup/COAUTH.DBF", "2");
    drive.WriteFile("Backup/.HIDDEN.DBF", "3");
    drive.WriteFile("Backup/Old/CAT.DBF", "4");
    drive.WriteFile("Backup/$Details.txt", "5");

    std::vector<std::string> found;
    FindMatchingFiles("T:\\Backup\\CAT.DBF", 0, found, false);
    EXPECT_EQ(found, (std::vector<std::string>{"T:\\Backup\\CAT.DBF"}));

    found.clear();
    FindMatchingFiles("T:\\Backup\\.HIDDEN.DBF", 0, found, false);
    EXPECT_TRUE(found.empty());
    // A missing name adds nothing to the list and does not throw.
    FindMatchingFiles("T:\\Backup\\missing.DBF", 0, found, false);
    EXPECT_TRUE(found.empty());

    found.clear();
    FindMatchingFiles("T:\\Backup\\*.dbf", 0, found, true);
    EXPECT_EQ(found, (std::vector<std::string>{"T:\\Backup\\CAT.DBF", "T:\\Backup\\COAUTH.DBF",
                                               "T:\\Backup\\Old\\CAT.DBF"}));

    found.clear();
    // The list is split on semicolons and the spaces around each mask are trimmed. Each mask's
    // matches are appended in the order the masks appear in the list.
    FindMatchingFilesMulti(" T:\\Backup\\$*.txt ; T:\\Backup\\CO*.DBF", 0, found, false);
    EXPECT_EQ(found, (std::vector<std::string>{"T:\\Backup\\$Details.txt", "T:\\Backup\\COAUTH.DBF"}));
}

// ShortPathOf maps a path typed in the wrong case onto the casing stored on disk. A missing folder
// throws a plain EAbException with "Path not found" and error code 0. A missing final file throws
// the more specific EAbFileNotFound.
TEST(PathHelpers, ShortPathOfKeepsLongNamesAndReportsWhatIsMissing) {
    TTempDrive drive;
    drive.WriteFile("Pelmark/Backup/CAT.DBF", "1");
    EXPECT_EQ(ShortPathOf("T:\\pelmark\\backup\\cat.dbf"), "T:\\Pelmark\\Backup\\CAT.DBF");
    try {
        ShortPathOf("T:\\Pelmark\\Nowhere\\CAT.DBF");
        FAIL();
    } catch (const EAbException& e) {
        EXPECT_STREQ(e.what(), "Path not found");
        EXPECT_EQ(e.ErrorCode(), 0);
    }
    EXPECT_THROW(ShortPathOf("T:\\Pelmark\\Backup\\MISSING.DBF"), EAbFileNotFound);
}

#ifndef _WIN32
// A folder of a fixed and of a removable drive holding a small file system
// of its own: its free space is that file system's, not the drive root's.
TEST(PathHelpers, DriveFreeSpaceMeasuresTheFoldersOwnFileSystem) {
    if (!testing::CanMakeDrivesOfAnyType()) GTEST_SKIP() << "needs a removable test drive";
    const std::string usb = testing::MakeHostTempFolder("usb");
    TTempDrive drive('T', "fixed", "E=removable:" + usb);
    drive.MakeFolder("Program");
    const std::string program = drive.HostPath("Program");
    if (!testing::MountSmallDisk(program, "512k")) GTEST_SKIP() << "cannot mount a small disk here";
    const std::string stick = usb + "/Stick";
    testing::WriteHostFile(program + "/placeholder", "");
    std::filesystem::create_directory(stick);
    // Mounting needs privileges. If it fails, only the removable-drive check below is skipped, not
    // the whole test.
    const bool stickMounted = mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=256k") == 0;
    // 512 << 10 is 512 KiB, the size of the small disk. The ZIP named here is never created; only
    // the folder part of the path decides which file system is measured.
    EXPECT_LE(DriveFreeSpace("T:\\Program\\TAV1-2612150905.ZIP"), 512 << 10);
    // The drive root lies on the host's own file system, which is expected to have more than 512
    // KiB free.
    EXPECT_GT(DriveFreeSpace("T:\\TAV1-2612150905.ZIP"), 512 << 10);
    if (stickMounted) {
        EXPECT_LE(DriveFreeSpace("E:\\Stick\\TAV1-2612150905.ZIP"), 256 << 10);
        umount2(stick.c_str(), MNT_DETACH);
    }
    testing::UnmountSmallDisk(program);
    testing::RemoveHostTree(usb);
}
#endif

TEST(PathHelpers, FoldersDrivesAndTempNames) {
    if (!testing::CanMakeDrivesOfAnyType()) GTEST_SKIP() << "needs a removable and a RAM-disk test drive";
    const std::string usb = testing::MakeHostTempFolder("usb");
    {
        // The third argument maps further letters, E to a removable drive and R to a RAM disk,
        // both over the same host folder.
        TTempDrive drive('T', "fixed", "E=removable:" + usb + ";R=ramdisk:" + usb);
        drive.MakeFolder("Tav");
        EXPECT_TRUE(FolderExists("T:\\Tav"));
        // The name is taken literally: a wildcard that would match Tav does not count as an
        // existing folder.
        EXPECT_FALSE(FolderExists("T:\\Ta?"));
        EXPECT_FALSE(FolderExists("T:\\Nothing"));

        EXPECT_TRUE(DriveIsRemovable("E:\\stick\\f.zip"));
        EXPECT_FALSE(DriveIsRemovable("T:\\Tav"));

        EXPECT_GT(DriveFreeSpace("T:\\Tav"), 0);
        EXPECT_GT(DriveFreeSpace("E:\\"), 0);
        EXPECT_EQ(DriveFreeSpace("R:\\"), -1);  // a RAM disk's free space is not asked for
        // A path without a drive also gives -1.
        EXPECT_EQ(DriveFreeSpace("Tav\\f.zip"), -1);

        // With true, the file named by the returned name exists afterwards.
        const std::string swap = MakeTempName("T:\\Tav", true);
        EXPECT_EQ(swap.rfind("T:\\Tav\\VMS", 0), 0u) << swap;
        EXPECT_TRUE(FileExists(swap));
        EXPECT_EQ(MakeTempName("T:\\Tav", false), "T:\\Tav\\VMS1.TMP");
        // A folder that does not exist falls back to the system's temporary folder.
        EXPECT_EQ(MakeTempName("T:\\Missing", false), GetTempPath() + "VMS1.TMP");
    }
    // The drives are released at the end of the inner block, before their shared host folder is
    // removed.
    testing::RemoveHostTree(usb);
}

}  // namespace
}  // namespace tavzip
