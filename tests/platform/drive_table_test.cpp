/*
 * Tests the table that maps drive letters to host folders: building it from a setting string or
 * from the host's mount list, telling kernel pseudo file system folders apart, and translating
 * paths between drive form and host form. FromSetting and FromMounts each build a table, and the
 * tests then check it through Drives, Find, ToDrive and ToHost. The last test uses the table that
 * TTempDrive installs as Current.
 */
#include "platform/drive_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform_error.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

// Entries are letter=type:root separated by semicolons. A lowercase letter, a trailing slash on
// the root and a trailing semicolon are all accepted, the keyword network yields Remote, and Find
// ignores letter case.
TEST(DriveTableSetting, ParsesEveryDriveType) {
    const TDriveTable table = TDriveTable::FromSetting(
        "C=fixed:/;d=network:/mnt/library/;E=removable:/media/usb;F=cdrom:/cd;G=ramdisk:/run/ram;");
    ASSERT_EQ(table.Drives().size(), 5u);
    EXPECT_EQ(table.Find('c')->Type, TDriveType::Fixed);
    EXPECT_EQ(table.Find('D')->Type, TDriveType::Remote);
    EXPECT_EQ(table.Find('D')->HostRoot, "/mnt/library");
    EXPECT_EQ(table.Find('E')->Type, TDriveType::Removable);
    EXPECT_EQ(table.Find('F')->Type, TDriveType::CDRom);
    EXPECT_EQ(table.Find('G')->Type, TDriveType::RamDisk);
    EXPECT_EQ(table.Find('H'), nullptr);
}

// Each malformed value must be refused with the offending entry quoted in the message. The cases
// are no equals sign, an unknown type, no root, a relative root, a non-letter, a repeated letter
// and an empty root. For the repeated letter, the second entry is the one named.
TEST(DriveTableSetting, MalformedEntriesAreNamedInTheError) {
    const struct {
        const char* value;
        const char* badEntry;
    } cases[] = {
        {"C=fixed:/;D:/mnt", "D:/mnt"},
        {"C=floppy:/", "C=floppy:/"},
        {"C=fixed", "C=fixed"},
        {"C=fixed:relative/path", "C=fixed:relative/path"},
        {"1=fixed:/", "1=fixed:/"},
        {"C=fixed:/;C=fixed:/tmp", "C=fixed:/tmp"},
        {"C=fixed:", "C=fixed:"},
    };
    for (const auto& c : cases) {
        try {
            TDriveTable::FromSetting(c.value);
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const EDriveTableError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.badEntry + "\""), std::string::npos)
                << e.what();
        }
    }
    // A value made only of separators is refused, although the trailing separator in the first
    // test's value is accepted.
    EXPECT_THROW(TDriveTable::FromSetting(";;"), EDriveTableError);
}

// The root mount becomes C and the other kept mounts take letters from D in mount point order. The
// \040 escape reads as a space. proc, sysfs, devpts, mqueue, cgroup2 and the tmpfs under /dev are
// left out, while the tmpfs at /tmp stays as a ram disk.
TEST(DriveTableMounts, LettersFollowMountPointOrderAndTypesFollowFileSystems) {
    const std::string mounts =
        "overlay / overlay rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "mqueue /dev/mqueue mqueue rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "//nas/library /mnt/library cifs rw 0 0\n"
        "/dev/sdb1 /srv/stick vfat rw 0 0\n"
        "/dev/sdc1 /media/usb\\040key vfat rw 0 0\n"
        "/dev/sr0 /cdrom iso9660 ro 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "server:/export /net/home nfs4 rw 0 0\n";
    // The callback answers whether a device is removable. /dev/sdc1 still comes out Removable
    // though the callback says no, so the callback is not the only test.
    const TDriveTable table = TDriveTable::FromMounts(
        TDriveTable::ParseMountList(mounts), [](const std::string& device) { return device == "/dev/sdb1"; });
    const struct {
        char letter;
        const char* root;
        TDriveType type;
    } expected[] = {
        {'C', "/", TDriveType::Fixed},          {'D', "/cdrom", TDriveType::CDRom},
        {'E', "/home", TDriveType::Fixed},      {'F', "/media/usb key", TDriveType::Removable},
        {'G', "/mnt/library", TDriveType::Remote}, {'H', "/net/home", TDriveType::Remote},
        {'I', "/srv/stick", TDriveType::Removable}, {'J', "/tmp", TDriveType::RamDisk},
    };
    ASSERT_EQ(table.Drives().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(table.Drives()[i].Letter, expected[i].letter);
        EXPECT_EQ(table.Drives()[i].HostRoot, expected[i].root);
        EXPECT_EQ(table.Drives()[i].Type, expected[i].type) << expected[i].root;
    }
}

// The folders a browser never offers: the kernel's folders and whatever
// lies on a pseudo file system mounted elsewhere; look-alike names do not.
TEST(DriveTableMounts, PseudoFileSystemFoldersAreTheKernelsAndThoseMountedElsewhere) {
    // Matching must stop at a path component: /procedures and /mnt/bpfx share a prefix with a
    // pseudo folder yet are not pseudo, while /sys/ with its trailing slash still matches.
    const std::vector<std::string> mounted = {"/run/user/1000/gvfs", "/mnt/bpf"};
    const struct {
        const char* Path;
        bool Pseudo;
    } cases[] = {
        {"/proc", true},     {"/proc/1", true},  {"/sys/", true},        {"/dev", true},
        {"/run/user/1000/gvfs", true},           {"/mnt/bpf/maps", true}, {"/procedures", false},
        {"/devices", false}, {"/run/user/1000", false},                   {"/mnt/bpfx", false},
        {"/home/ann", false}, {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPseudoFileSystemFolder(c.Path, mounted), c.Pseudo) << c.Path;
    // This host's own list: /proc is mounted as proc.
    const std::vector<std::string> here = PseudoFileSystemMountPoints();
    EXPECT_NE(std::find(here.begin(), here.end(), "/proc"), here.end());
}

// /mnt/library/xy.txt lands on D, not E, because the root /mnt/library/x must end at a separator.
// A host path under no longer root falls to the / drive, with each slash turned into a backslash.
TEST(DriveTablePaths, LongestRootWinsBothWays) {
    const TDriveTable table = TDriveTable::FromSetting("C=fixed:/;D=network:/mnt/library;E=fixed:/mnt/library/x");
    EXPECT_EQ(table.ToDrive("/mnt/library/x/y.txt").value(), "E:\\y.txt");
    EXPECT_EQ(table.ToDrive("/mnt/library/xy.txt").value(), "D:\\xy.txt");
    EXPECT_EQ(table.ToDrive("/mnt/library").value(), "D:\\");
    EXPECT_EQ(table.ToDrive("/etc/hosts").value(), "C:\\etc\\hosts");
    EXPECT_FALSE(table.ToDrive("relative/path").has_value());
    EXPECT_EQ(table.ToHost("D:\\a\\b.txt").value(), "/mnt/library/a/b.txt");
    // A letter and colon alone name the drive root. An unknown letter and a UNC path have no host
    // form.
    EXPECT_EQ(table.ToHost("E:").value(), "/mnt/library/x");
    EXPECT_FALSE(table.ToHost("Q:\\nothing").has_value());
    EXPECT_FALSE(table.ToHost("\\\\server\\share\\f").has_value());
}

TEST(DriveTablePaths, DotDotNeverLeavesTheDrive) {
    const TDriveTable table = TDriveTable::FromSetting("D=fixed:/mnt/library");
    // Each .. above the drive root is dropped, so the result stays under /mnt/library.
    EXPECT_EQ(table.ToHost("D:\\..\\..\\etc\\passwd").value(), "/mnt/library/etc/passwd");
    EXPECT_EQ(table.ToHost("D:\\a\\..\\b").value(), "/mnt/library/b");
}

TEST(DriveTablePaths, MissingComponentsAreFoundWithoutRegardToCase) {
    testing::TTempDrive drive;
    drive.WriteFile("pelmark/backup/cat.dbf", "x");
    drive.WriteFile("pelmark/PELUTIL.EXE", "y");
    const TDriveTable& table = TDriveTable::Current();
    // Existing components are matched without regard to case and come back spelled as on the host.
    EXPECT_EQ(table.ToHost("T:\\Pelmark\\Backup\\CAT.DBF").value(), drive.HostPath("pelmark/backup/cat.dbf"));
    EXPECT_EQ(table.ToHost("T:\\PELMARK\\PelUtil.exe").value(), drive.HostPath("pelmark/PELUTIL.EXE"));
    // A name that exists nowhere keeps the case it was asked with, for creation.
    EXPECT_EQ(table.ToHost("T:\\Pelmark\\New.ZIP").value(), drive.HostPath("pelmark/New.ZIP"));
}

}  // namespace
}  // namespace tavzip
