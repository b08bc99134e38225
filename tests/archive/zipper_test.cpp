#include "archive/zipper.h"

#include <gtest/gtest.h>

#include "archive/archive_errors.h"
#include "platform/file_system.h"
#include "support/archive_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

// The zipper's side of a meter: it counts the changes of the percentage a
// meter would show (100 and more show as 0, as on the windows' meters).
struct CountingLink : TAbMeterLink {
    void ShowProgress(uint8_t progress) override {
        const uint8_t shown = progress >= 100 ? 0 : progress;
        if (shown == percent) return;
        percent = shown;
        ++repaints;
    }
    void ClearProgress() override { ShowProgress(0); }
    uint8_t Percent() const { return percent; }
    uint8_t percent = 0;
    int repaints = 0;
};

class Zipper : public ::testing::Test {
protected:
    void SetUp() override {
        zipper.SetBaseDirectory(drive.Root());
        zipper.SetTempDirectory(drive.Root());
        zipper.SetAutoSave(true);
        zipper.SetStoreOptions({soStripDrive, soStripPath, soRemoveDots, soFreshen});
        zipper.SetItemProgressMeter(&itemMeter);
        zipper.SetArchiveProgressMeter(&archiveMeter);
    }
    TTempDrive drive;
    CountingLink itemMeter, archiveMeter;
    TAbZipper zipper;
};

TEST_F(Zipper, DefaultsOfANewComponent) {
    TAbZipper fresh;
    EXPECT_FALSE(fresh.AutoSave());
    EXPECT_EQ(fresh.StoreOptions(), (TAbStoreOptions{soStripDrive, soRemoveDots}));
    EXPECT_EQ(fresh.CompressionMethodToUse(), smBestMethod);
    EXPECT_EQ(fresh.DeflationOption(), doNormal);
    EXPECT_EQ(fresh.Archive(), nullptr);
    EXPECT_THROW(fresh.AddMatchingFiles("T:\\x.txt", 0), EAbNoArchive);
}

TEST_F(Zipper, NewZipIsCreatedAtOnceAndMetersFollowTheWork) {
    drive.WriteFile("Backup/CAT.DBF", testing::PseudoRandomBytes(300000, 1));
    int changes = 0;
    zipper.OnChange = [&](TAbObject& sender) {
        EXPECT_EQ(&sender, &zipper);
        ++changes;
    };
    zipper.SetFileName(drive.Path("NEW.ZIP"));
    EXPECT_TRUE(FileExists(drive.Path("NEW.ZIP")));
    EXPECT_EQ(zipper.ArchiveKind(), TAbArchiveKind::Zip);
    EXPECT_EQ(changes, 1);
    zipper.AddMatchingFiles(drive.Path("Backup\\CAT.DBF"), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_GT(itemMeter.repaints, 2);    // item progress while compressing
    EXPECT_GE(archiveMeter.repaints, 2);  // 90, then 100 shown as empty
    EXPECT_EQ(archiveMeter.Percent(), 0);
    EXPECT_EQ(zipper.Archive()->BaseDirectory(), "T:\\");
}

struct KindCase {
    const char* label;
    const char* name;
    std::string content;
};

class ZipperKinds : public Zipper, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ZipperKinds, UnhandledKindsRaiseAndLeaveNoArchive) {
    if (!GetParam().content.empty() || std::string(GetParam().label).find("Existing") != std::string::npos)
        drive.WriteFile(GetParam().name, GetParam().content);
    EXPECT_THROW(zipper.SetFileName(drive.Path(GetParam().name)), EAbUnhandledType);
    EXPECT_EQ(zipper.Archive(), nullptr);
    EXPECT_EQ(zipper.FileName(), drive.Path(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZipperKinds,
                         ::testing::Values(KindCase{"ZipExtensionButText", "NOTZIP.ZIP", "just some text here"},
                                           KindCase{"NewTar", "NEW.TAR", ""}, KindCase{"NewGzip", "NEW.GZ", ""},
                                           KindCase{"NewCabinet", "NEW.CAB", ""},
                                           KindCase{"NewUnknownExtension", "NEW.DAT", ""},
                                           KindCase{"ExistingTar", "OLD.TAR", "tar data"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Zipper, ExistingEmptyZipOpensAsZip) {
    drive.WriteFile("EMPTY.ZIP", "");
    zipper.SetFileName(drive.Path("EMPTY.ZIP"));
    ASSERT_NE(zipper.Archive(), nullptr);
    EXPECT_EQ(zipper.Count(), 0);
}

TEST_F(Zipper, NewNameCommitsTheEmptyCurrentArchive) {
    zipper.SetFileName(drive.Path("FIRST.ZIP"));
    zipper.SetFileName(drive.Path("SECOND.ZIP"));
    EXPECT_EQ(drive.ReadFile("FIRST.ZIP").size(), 22u);
    EXPECT_EQ(drive.ReadFile("SECOND.ZIP").size(), 0u);
}

// A save that fails reaches the name change that commits it, once; the
// zipper then lets go of that archive, so later names are not held up by
// the same failed save again and again.
TEST_F(Zipper, AFailedSaveIsReportedOnceAndNotRetried) {
    drive.WriteFile("a.txt", "alpha alpha alpha");
    zipper.SetAutoSave(false);
    zipper.SetFileName(drive.Path("FIRST.ZIP"));
    zipper.AddMatchingFiles(drive.Path("a.txt"), 0);
    int saves = 0;
    zipper.OnArchiveProgress = [&saves](TAbObject&, uint8_t, bool& abort) {
        ++saves;
        abort = true;
    };
    EXPECT_THROW(zipper.SetFileName(drive.Path("SECOND.ZIP")), EAbUserAbort);
    EXPECT_EQ(zipper.Archive(), nullptr);
    EXPECT_EQ(zipper.FileName(), "");
    EXPECT_EQ(saves, 1);
    zipper.SetFileName(drive.Path("THIRD.ZIP"));
    EXPECT_EQ(saves, 1);
    ASSERT_NE(zipper.Archive(), nullptr);
    EXPECT_EQ(zipper.FileName(), "T:\\THIRD.ZIP");
}

TEST_F(Zipper, MissingBaseDirectoryIsRefused) {
    zipper.SetFileName(drive.Path("A.ZIP"));
    EXPECT_THROW(zipper.SetBaseDirectory(drive.Path("nowhere")), EAbNoSuchDirectory);
    EXPECT_EQ(zipper.BaseDirectory(), "T:\\");
}

// The browser's own writer of FileName opens existing zip files only: a
// name with no file is refused and nothing is made on disk. It lets go of
// the old archive even when that archive's commit fails (here a rename is
// saved and aborted from the progress event), and raises nothing for that.
TEST(ZipBrowser, OpensExistingZipFilesOnlyAndIgnoresTheOldArchivesCommit) {
    TTempDrive drive;
    drive.WriteFile("a.txt", "alpha alpha alpha");
    {
        TAbZipper zipper;
        zipper.SetBaseDirectory(drive.Root());
        zipper.SetAutoSave(true);
        zipper.SetFileName(drive.Path("ONE.ZIP"));
        zipper.AddMatchingFiles(drive.Path("a.txt"), 0);
    }
    const std::string written = drive.ReadFile("ONE.ZIP");
    TAbCustomZipBrowser browser;
    browser.SetBaseDirectory(drive.Root());
    int changes = 0;
    browser.OnChange = [&changes](TAbObject&) { ++changes; };
    browser.SetFileName(drive.Path("ONE.ZIP"));
    ASSERT_NE(browser.Archive(), nullptr);
    EXPECT_EQ(browser.ArchiveKind(), TAbArchiveKind::Zip);
    ASSERT_EQ(browser.Count(), 1);
    EXPECT_EQ(changes, 1);

    browser.Archive()->RenameItem(*browser.ItemByIndex(0), "b.txt");
    int saves = 0;
    browser.OnArchiveProgress = [&saves](TAbObject&, uint8_t, bool& abort) {
        ++saves;
        abort = true;
    };
    EXPECT_THROW(browser.SetFileName(drive.Path("NEW.ZIP")), EAbUnhandledType);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(drive.ReadFile("ONE.ZIP"), written);
    EXPECT_FALSE(FileExists(drive.Path("NEW.ZIP")));
    EXPECT_EQ(browser.Archive(), nullptr);
    EXPECT_EQ(browser.FileName(), drive.Path("NEW.ZIP"));
    EXPECT_EQ(changes, 1);

    browser.SetFileName("");
    EXPECT_EQ(browser.Archive(), nullptr);
    EXPECT_EQ(browser.ArchiveKind(), TAbArchiveKind::Zip);
    EXPECT_EQ(changes, 2);
}

// On a removable drive the first save of a new archive starts with the
// single-part marker "PK00", and local header offsets count it.
TEST(ZipperRemovable, FirstSaveOfANewArchiveCarriesTheMarker) {
    if (!testing::CanMakeDrivesOfAnyType()) GTEST_SKIP() << "needs a removable test drive";
    TTempDrive drive('E', "removable");
    drive.WriteFile("a.txt", "alpha alpha alpha");
    TAbZipper zipper;
    zipper.SetBaseDirectory(drive.Root());
    zipper.SetTempDirectory(drive.Root());
    zipper.SetAutoSave(true);
    zipper.SetFileName(drive.Path("EMPTY.ZIP"));
    zipper.SetFileName(drive.Path("ONE.ZIP"));
    const std::string empty = drive.ReadFile("EMPTY.ZIP");
    ASSERT_EQ(empty.size(), 26u);
    EXPECT_EQ(empty.substr(0, 8), std::string("PK00PK\x05\x06", 8));
    EXPECT_EQ(empty.substr(20, 4), std::string("\x04\x00\x00\x00", 4));  // directory offset 4

    zipper.AddMatchingFiles(drive.Path("a.txt"), 0);
    const std::string one = drive.ReadFile("ONE.ZIP");
    EXPECT_EQ(one.substr(0, 8), std::string("PK00PK\x03\x04", 8));
    EXPECT_EQ(static_cast<TAbZipItem*>(zipper.ItemByIndex(0))->RelativeOffset(), 4u);
    drive.WriteFile("b.txt", "beta");
    zipper.AddMatchingFiles(drive.Path("b.txt"), 0);  // not a new file any more: no marker
    const std::string two = drive.ReadFile("ONE.ZIP");
    EXPECT_EQ(two.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(testing::PeerComplaints(drive.HostPath("ONE.ZIP")), "");
}

}  // namespace
}  // namespace tavzip
