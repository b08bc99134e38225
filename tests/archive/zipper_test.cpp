#include "archive/zipper.h"

#include <gtest/gtest.h>

#include "archive/archive_errors.h"
#include "platform/file_system.h"
#include "support/archive_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

// A meter whose drawing hooks count what the window would do.
struct CountingMeter : TAbMeter {
    CountingMeter() {
        OnRepaint = [this](TAbCustomMeter&) { ++repaints; };
        OnProcessMessages = [this] { ++messagePumps; };
    }
    int repaints = 0;
    int messagePumps = 0;
};

TEST(Meter, PercentRuleAndRepaintOnlyOnChange) {
    CountingMeter meter;
    meter.Width = 225;
    struct Step {
        int value;
        int shown;
        int segments;
    };
    for (const Step& s : {Step{95, 95, 9}, Step{9, 9, 0}, Step{100, 0, 0}, Step{10, 10, 1}, Step{255, 0, 0}}) {
        meter.SetPercent(static_cast<uint8_t>(s.value));
        EXPECT_EQ(meter.Percent(), s.shown) << s.value;
        EXPECT_EQ(meter.Picture(meter.Width, meter.Height).Segments.size(), static_cast<size_t>(s.segments)) << s.value;
    }
    EXPECT_EQ(meter.repaints, 5);
    EXPECT_EQ(meter.messagePumps, 5);
    meter.SetPercent(0);  // shown already
    EXPECT_EQ(meter.repaints, 5);
    EXPECT_EQ(meter.messagePumps, 5);
}

TEST(Meter, SegmentGeometry) {
    TAbMeter meter;
    meter.SetPercent(30);
    const TAbMeterPicture h = meter.Picture(225, 16);  // s = 21 on the window's meters
    ASSERT_EQ(h.Segments.size(), 3u);
    EXPECT_EQ(h.Segments[0], (TAbMeterRect{1, 1, 22, 15}));
    EXPECT_EQ(h.Segments[2], (TAbMeterRect{47, 1, 68, 15}));
    EXPECT_TRUE(h.HasFrame);
    EXPECT_EQ(h.FrameTopLeft, clBtnShadow);
    EXPECT_EQ(h.Background, clBtnFace);
    EXPECT_EQ(h.SegmentColor, clNavy);

    meter.SetOrientation(moVertical);
    EXPECT_EQ(meter.Width, 16);
    EXPECT_EQ(meter.Height, 150);
    const TAbMeterPicture v = meter.Picture(16, 150);  // s = 15
    ASSERT_EQ(v.Segments.size(), 3u);
    EXPECT_EQ(v.Segments[0], (TAbMeterRect{2, 134, 14, 149}));
    EXPECT_EQ(v.Segments[1], (TAbMeterRect{2, 118, 14, 133}));
    meter.SetCtl3D(false);
    meter.SetBorderStyle(bsNone);
    EXPECT_FALSE(meter.Picture(16, 150).HasFrame);
}

TEST(MeterLink, ForgetsDestroyedMeterAndZipperForgetsDestroyedLink) {
    TAbZipper zipper;
    auto link = std::make_unique<TAbVCLMeterLink>();
    {
        TAbMeter meter;
        link->SetMeter(&meter);
        link->ShowProgress(40);
        EXPECT_EQ(meter.Percent(), 40);
        link->ClearProgress();
        EXPECT_EQ(meter.Percent(), 0);
    }
    EXPECT_EQ(link->Meter(), nullptr);
    link->ShowProgress(50);  // no meter: nothing happens
    zipper.SetItemProgressMeter(link.get());
    zipper.SetArchiveProgressMeter(link.get());
    link.reset();
    EXPECT_EQ(zipper.ItemProgressMeter(), nullptr);
    EXPECT_EQ(zipper.ArchiveProgressMeter(), nullptr);
}

class Zipper : public ::testing::Test {
protected:
    void SetUp() override {
        zipper.SetBaseDirectory(drive.Root());
        zipper.SetTempDirectory(drive.Root());
        zipper.SetAutoSave(true);
        zipper.SetStoreOptions({soStripDrive, soStripPath, soRemoveDots, soFreshen});
        itemLink.SetMeter(&itemMeter);
        archiveLink.SetMeter(&archiveMeter);
        zipper.SetItemProgressMeter(&itemLink);
        zipper.SetArchiveProgressMeter(&archiveLink);
    }
    TTempDrive drive;
    CountingMeter itemMeter, archiveMeter;
    TAbVCLMeterLink itemLink, archiveLink;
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

TEST_F(Zipper, MissingBaseDirectoryIsRefused) {
    zipper.SetFileName(drive.Path("A.ZIP"));
    EXPECT_THROW(zipper.SetBaseDirectory(drive.Path("nowhere")), EAbNoSuchDirectory);
    EXPECT_EQ(zipper.BaseDirectory(), "T:\\");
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
