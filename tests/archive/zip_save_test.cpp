// The save procedure and the adding operations, through the zipper as the
// window uses it, on a temporary drive.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>


#include "archive/archive_errors.h"
#include "archive/zipper.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "support/archive_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

const TAbStoreOptions kApplicationOptions{soStripDrive, soStripPath, soRemoveDots, soFreshen};

struct Failure {
    std::string name;
    TAbProcessType type;
    TAbErrorClass errorClass;
    int32_t code;
};

class ZipSave : public ::testing::Test {
protected:
    explicit ZipSave(const char* type = "fixed") : drive('T', type) {}
    void SetUp() override {
        zipper.SetBaseDirectory(drive.Root());
        zipper.SetTempDirectory(drive.Root());
        zipper.SetAutoSave(true);
        zipper.SetStoreOptions(kApplicationOptions);
        zipper.OnProcessItemFailure = [this](TAbObject&, TAbArchiveItem& item, TAbProcessType type,
                                             TAbErrorClass errorClass, int32_t code) {
            failures.push_back({item.Name(), type, errorClass, code});
        };
    }
    std::string ZipPath() const { return drive.Path("OUT.ZIP"); }
    std::string ZipBytes() const { return drive.ReadFile("OUT.ZIP"); }
    void Add(const std::string& relative) { zipper.AddMatchingFiles(drive.Path(relative), 0); }

    TTempDrive drive;
    TAbZipper zipper;
    std::vector<Failure> failures;
};

TEST_F(ZipSave, EmptyArchiveIsExactlyTheEndRecord) {
    zipper.SetFileName(ZipPath());
    EXPECT_TRUE(FileExists(ZipPath()));  // created at once, empty
    EXPECT_EQ(ZipBytes(), "");
    zipper.SetFileName("");  // commits the archive with no items
    EXPECT_EQ(ZipBytes(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // An existing empty end-record-only archive opens again with no items.
    zipper.SetFileName(ZipPath());
    EXPECT_EQ(zipper.Count(), 0);
}

TEST_F(ZipSave, ArchiveProgressOfEachSave) {
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) drive.WriteFile(f, std::string(5000, f[0]));
    std::vector<int> progress;
    zipper.OnArchiveProgress = [&](TAbObject&, uint8_t p, bool&) { progress.push_back(p); };
    zipper.SetFileName(ZipPath());
    Add("a.txt");
    Add("b.txt");
    Add("c.txt");
    EXPECT_EQ(progress, (std::vector<int>{90, 100, 45, 90, 100, 30, 60, 90, 100}));
}

TEST_F(ZipSave, FirstItemBytesIdenticalInEveryVersion) {
    drive.WriteFile("a.txt", testing::TextLikeBytes(150000, 1));
    drive.WriteFile("b.txt", testing::TextLikeBytes(1000, 2));
    zipper.SetFileName(ZipPath());
    Add("a.txt");
    const std::string first = ZipBytes();
    Add("b.txt");
    const std::string second = ZipBytes();
    const size_t itemEnd = first.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(itemEnd, std::string::npos);
    EXPECT_EQ(second.substr(0, itemEnd), first.substr(0, itemEnd));
}

TEST_F(ZipSave, SourceDeletedBeforeTheSaveIsDropped) {
    drive.WriteFile("keep.txt", "kept");
    drive.WriteFile("gone.txt", "gone");
    zipper.SetAutoSave(false);
    zipper.SetFileName(ZipPath());
    Add("keep.txt");
    Add("gone.txt");
    ASSERT_EQ(zipper.Count(), 2);
    ASSERT_TRUE(DeleteFile(drive.Path("gone.txt")));
    zipper.Archive()->Commit();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, "gone.txt");
    EXPECT_EQ(failures[0].type, ptAdd);
    EXPECT_EQ(failures[0].errorClass, ecFileOpenError);
    EXPECT_EQ(failures[0].code, 0);
    EXPECT_EQ(zipper.Count(), 1);
    EXPECT_EQ(zipper.ItemByIndex(0)->Name(), "keep.txt");
    EXPECT_EQ(testing::PeerComplaints(drive.HostPath("OUT.ZIP")), "");
}

// A save stopped from the archive progress leaves the file as it was, and
// the archive still describes that file: a later save succeeds.
TEST_F(ZipSave, AbortFromArchiveProgressLeavesTheFileUntouched) {
    drive.WriteFile("a.txt", testing::TextLikeBytes(20000, 1));
    drive.WriteFile("b.txt", testing::TextLikeBytes(30000, 2));
    zipper.SetFileName(ZipPath());
    Add("a.txt");
    Add("b.txt");
    const std::string before = ZipBytes();

    // a.txt changes size, so re-adding it freshens it; the abort comes after
    // b.txt was copied to its new place in the image.
    drive.WriteFile("a.txt", testing::TextLikeBytes(90000, 3));
    int calls = 0;
    zipper.OnArchiveProgress = [&](TAbObject&, uint8_t, bool& abort) { abort = ++calls == 2; };
    EXPECT_THROW(Add("a.txt"), EAbUserAbort);
    EXPECT_EQ(ZipBytes(), before);
    EXPECT_TRUE(zipper.Archive()->HasChanges());
    EXPECT_EQ(zipper.ItemByIndex(0)->PendingAction, iaFreshen);

    zipper.OnArchiveProgress = nullptr;
    zipper.Archive()->Commit();
    EXPECT_EQ(testing::PeerComplaints(drive.HostPath("OUT.ZIP")), "");
    EXPECT_TRUE(testing::PeersExtractTo(drive.HostPath("OUT.ZIP"), "a.txt", drive.HostPath("a.txt")));
    EXPECT_TRUE(testing::PeersExtractTo(drive.HostPath("OUT.ZIP"), "b.txt", drive.HostPath("b.txt")));
}

// The same on a new archive, which is finished in place: the item written
// before the abort is taken out again.
TEST_F(ZipSave, AbortInPlaceLeavesTheFileAsItWas) {
    drive.WriteFile("a.txt", testing::TextLikeBytes(20000, 1));
    drive.WriteFile("b.txt", testing::TextLikeBytes(300000, 2));
    zipper.SetFileName(ZipPath());
    Add("a.txt");
    const std::string before = ZipBytes();
    int calls = 0;
    zipper.OnArchiveProgress = [&](TAbObject&, uint8_t, bool& abort) { abort = ++calls == 2; };
    EXPECT_THROW(Add("b.txt"), EAbUserAbort);
    EXPECT_EQ(ZipBytes(), before);
    EXPECT_EQ(zipper.ItemByIndex(1)->PendingAction, iaAdd);

    zipper.OnArchiveProgress = nullptr;
    zipper.Archive()->Commit();
    EXPECT_EQ(testing::PeerComplaints(drive.HostPath("OUT.ZIP")), "");
    EXPECT_TRUE(testing::PeersExtractTo(drive.HostPath("OUT.ZIP"), "b.txt", drive.HostPath("b.txt")));
}

// A small disk of its own mounted as U: beside the test drive T:, and the
// application's zipper keeping its archive and swap files there; a small
// first item and a 400 KiB one that does not compress are ready on T:.
class ZipSaveSpace : public ::testing::Test {
protected:
    // False (and the test skips) where no disk can be mounted.
    bool MountDisk(const std::string& size) {
        small = testing::MakeHostTempFolder("small");
        mounted_ = testing::MountSmallDisk(small, size);
        if (!mounted_) return false;
        drive = std::make_unique<TTempDrive>('T', "fixed", "U=fixed:" + small);
        zipper = std::make_unique<TAbZipper>();
        zipper->SetBaseDirectory(drive->Root());
        zipper->SetTempDirectory("U:\\");
        zipper->SetAutoSave(true);
        zipper->SetStoreOptions(kApplicationOptions);
        drive->WriteFile("small.txt", "a small first item");
        drive->WriteFile("big.bin", testing::PseudoRandomBytes(400 * 1024, 21));  // stored: 400 KiB
        return true;
    }
    void TearDown() override {
        zipper.reset();
        drive.reset();
        if (mounted_) testing::UnmountSmallDisk(small);
        if (!small.empty()) testing::RemoveHostTree(small);
    }

    std::string small;  // the disk's host folder
    std::unique_ptr<TTempDrive> drive;
    std::unique_ptr<TAbZipper> zipper;

private:
    bool mounted_ = false;
};

// The archive and its swap files on one small disk. An archive opened by
// name is rewritten through an image of the new archive, which sits in a
// swap file on that disk while it is copied into the archive, so the space
// it holds is not there for the copy: the save fails before it touches the
// file, saying why, instead of running out of space halfway through the
// archive.
TEST_F(ZipSaveSpace, TheSwapFilesOnTheArchivesDiskAreCountedBeforeTheCopy) {
    if (!MountDisk("760k")) GTEST_SKIP() << "cannot mount a small disk here";
    zipper->SetFileName("U:\\OUT.ZIP");
    zipper->AddMatchingFiles(drive->Path("small.txt"), 0);
    zipper->SetFileName("");
    zipper->SetFileName("U:\\OUT.ZIP");  // an existing archive, opened by name
    const std::string before = testing::ReadHostFile(small + "/OUT.ZIP");
    // 760 KiB free at the start: the image (400 KiB) fits, and so does
    // its swap file (300 KiB) while it is built; but the image's swap
    // file holds all of it once it is read back, and the copy would run
    // out of room.
    try {
        zipper->AddMatchingFiles(drive->Path("big.bin"), 0);
        ADD_FAILURE() << "the save did not fail; " << zipper->Archive()->ItemFailureCause;
    } catch (const EAbBadStream& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid Stream\r\nNot enough free space on the drive for the archive "
                                              "U:\\OUT.ZIP: ",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(testing::ReadHostFile(small + "/OUT.ZIP"), before);
}

// A new archive is finished in place. The disk running out of room while an
// item is written into it fails the save with the system's reason, and the
// file is put back as it was; the archive still describes it, so a later
// save goes on from there.
TEST_F(ZipSaveSpace, ADiskFullInPlaceFailsWithItsReasonAndPutsTheFileBack) {
    if (!MountDisk("300k")) GTEST_SKIP() << "cannot mount a small disk here";
    zipper->SetFileName("U:\\OUT.ZIP");
    zipper->AddMatchingFiles(drive->Path("small.txt"), 0);
    const std::string before = testing::ReadHostFile(small + "/OUT.ZIP");
    try {
        zipper->AddMatchingFiles(drive->Path("big.bin"), 0);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EAbBadStream& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Invalid Stream\r\nWrite error in file \"U:\\OUT.ZIP\": ") + std::strerror(ENOSPC))
            << e.what();
    }
    EXPECT_EQ(testing::ReadHostFile(small + "/OUT.ZIP"), before);
    EXPECT_TRUE(zipper->Archive()->HasChanges());

    drive->WriteFile("big.bin", "small enough now");
    zipper->Archive()->Commit();
    EXPECT_EQ(testing::PeerComplaints(small + "/OUT.ZIP"), "");
    EXPECT_TRUE(testing::PeersExtractTo(small + "/OUT.ZIP", "small.txt", drive->HostPath("small.txt")));
    EXPECT_TRUE(testing::PeersExtractTo(small + "/OUT.ZIP", "big.bin", drive->HostPath("big.bin")));
}

TEST_F(ZipSave, DuplicateNameFreshensOnlyWhenTheSourceChanged) {
    drive.WriteFile("one/CAT.DBF", "first");
    drive.WriteFile("two/cat.dbf", "second, longer");
    zipper.SetBaseDirectory("");  // the offered item's own path is compared
    zipper.SetFileName(ZipPath());
    Add("one\\CAT.DBF");
    const std::string once = ZipBytes();
    Add("one\\CAT.DBF");  // same stamp and size: nothing queued, nothing written
    EXPECT_EQ(zipper.Count(), 1);
    EXPECT_EQ(ZipBytes(), once);
    Add("two\\cat.dbf");  // same stored name, other size: a freshen from the new path
    EXPECT_EQ(zipper.Count(), 1);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(zipper.ItemByIndex(0)->OriginalSize(), 14);
    EXPECT_TRUE(testing::PeersExtractTo(drive.HostPath("OUT.ZIP"), "CAT.DBF", drive.HostPath("two/cat.dbf")));
}

// With a base directory, the freshen compares base directory + stored name,
// whatever path was offered; a missing file there is an item failure.
TEST_F(ZipSave, FreshenLooksInTheBaseDirectory) {
    drive.WriteFile("one/CAT.DBF", "first");
    zipper.SetFileName(ZipPath());
    Add("one\\CAT.DBF");
    const std::string once = ZipBytes();
    Add("one\\CAT.DBF");
    EXPECT_EQ(ZipBytes(), once);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].type, ptFreshen);
    EXPECT_EQ(failures[0].errorClass, ecFileOpenError);
    drive.WriteFile("CAT.DBF", "the copy in the base directory");
    Add("one\\CAT.DBF");
    EXPECT_EQ(zipper.ItemByIndex(0)->OriginalSize(), 30);
}

TEST_F(ZipSave, DuplicateNameWithoutFreshenIsReported) {
    drive.WriteFile("one/CAT.DBF", "first");
    drive.WriteFile("two/CAT.DBF", "second");
    zipper.SetStoreOptions({soStripPath});
    zipper.SetFileName(ZipPath());
    Add("one\\CAT.DBF");
    Add("two\\CAT.DBF");
    EXPECT_EQ(zipper.Count(), 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].type, ptAdd);
    EXPECT_EQ(failures[0].errorClass, ecVantrel);
    EXPECT_EQ(failures[0].code, 7);
}

TEST_F(ZipSave, MissingFileAddsNothing) {
    zipper.SetFileName(ZipPath());
    EXPECT_NO_THROW(Add("absent.txt"));
    EXPECT_EQ(zipper.Count(), 0);
    EXPECT_TRUE(failures.empty());
}

TEST_F(ZipSave, DamagedLocalHeaderStopsTheSaveAndKeepsTheFile) {
    drive.WriteFile("a.txt", "alpha");
    drive.WriteFile("b.txt", "beta");
    zipper.SetFileName(ZipPath());
    Add("a.txt");
    zipper.SetFileName("");
    std::string bytes = ZipBytes();
    bytes[0] = 'X';  // the local header signature, the directory intact
    drive.WriteFile("OUT.ZIP", bytes);
    zipper.SetFileName(ZipPath());
    EXPECT_THROW(Add("b.txt"), EAbZipInvalid);
    EXPECT_EQ(ZipBytes(), bytes);
}

struct StoredNameCase {
    const char* spec;
    TAbStoreOptions options;
    const char* stored;
    TAbStoreOptions afterwards;  // the archive's StoreOptions after the call
};

class StoredNames : public ::testing::TestWithParam<StoredNameCase> {};

TEST_P(StoredNames, FromSourcePath) {
    TTempDrive drive;
    drive.WriteFile("e.zip", "");
    TAbZipArchive archive(drive.Path("e.zip"), fmOpenRead | fmShareDenyNone);
    archive.StoreOptions = GetParam().options;
    EXPECT_EQ(archive.MakeStoredName(GetParam().spec), GetParam().stored);
    // soStripDrive joins the options for good; nothing else changes.
    EXPECT_EQ(static_cast<int>(archive.StoreOptions.Bits()), static_cast<int>(GetParam().afterwards.Bits()));
}

INSTANTIATE_TEST_SUITE_P(
    Options, StoredNames,
    ::testing::Values(
        StoredNameCase{"C:\\Pelmark\\Backup\\CAT.DBF", kApplicationOptions, "CAT.DBF", kApplicationOptions},
        StoredNameCase{"C:\\Pelmark\\Backup\\CAT.DBF", {soStripDrive, soRemoveDots}, "Pelmark/Backup/CAT.DBF",
                       {soStripDrive, soRemoveDots}},
        StoredNameCase{"C:\\Pelmark\\Backup\\CAT.DBF", {}, "Pelmark/Backup/CAT.DBF", {soStripDrive}},
        StoredNameCase{"\\\\server\\share\\dir\\f.txt", {}, "dir/f.txt", {soStripDrive}},
        StoredNameCase{"..\\..\\x\\y.txt", {soRemoveDots}, "x/y.txt", {soStripDrive, soRemoveDots}},
        StoredNameCase{"a\\..\\b.txt", {soRemoveDots, soReplace}, "a/../b.txt", {soStripDrive, soRemoveDots, soReplace}}));

TEST(MakeItem, HostByteMarksNamesBeyondAscii) {
    TTempDrive drive;
    drive.WriteFile("e.zip", "");
    TAbZipArchive archive(drive.Path("e.zip"), fmOpenRead | fmShareDenyNone);
    auto plain = archive.MakeItem(drive.Path("plain.txt"));
    auto accented = archive.MakeItem(drive.Path("caf\xE9.txt"));
    EXPECT_EQ(static_cast<TAbZipItem&>(*plain).VersionMadeBy() >> 8, 0);
    EXPECT_EQ(static_cast<TAbZipItem&>(*accented).VersionMadeBy() >> 8, 11);
    EXPECT_EQ(plain->SourcePath, drive.Path("plain.txt"));
    EXPECT_THROW(archive.MakeItem(drive.Path(std::string(270, 'p'))), EAbException);
}

// Archives written by others, damaged: opening them never crashes and gives
// a clear error, with no archive left open.
struct DamagedCase {
    const char* label;
    const char* anchor;  // the last occurrence of this signature
    size_t offset;       // from the anchor
    std::string bytes;   // written there
};

class DamagedArchives : public ZipSave, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedArchives, OpenFailsCleanly) {
    drive.WriteFile("a.txt", testing::TextLikeBytes(3000, 1));
    drive.WriteFile("b.txt", testing::TextLikeBytes(3000, 2));
    zipper.SetFileName(ZipPath());
    Add("a.txt");
    Add("b.txt");
    zipper.SetFileName("");
    std::string bytes = ZipBytes();
    const size_t anchor = bytes.rfind(std::string(GetParam().anchor, 4));
    ASSERT_NE(anchor, std::string::npos);
    bytes.replace(anchor + GetParam().offset, GetParam().bytes.size(), GetParam().bytes);
    drive.WriteFile("OUT.ZIP", bytes);
    EXPECT_THROW(zipper.SetFileName(ZipPath()), EAbException);
    EXPECT_EQ(zipper.Archive(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedArchives,
    ::testing::Values(DamagedCase{"DirectoryOffsetIntoData", "PK\x05\x06", 16, std::string("\x05\x00\x00\x00", 4)},
                      DamagedCase{"DirectoryOffsetAtLocalHeader", "PK\x05\x06", 16, std::string(4, '\0')},
                      DamagedCase{"NameRunsPastTheEnd", "PK\x01\x02", 28, std::string("\xC8\x00", 2)},
                      DamagedCase{"StoredNameOf264", "PK\x01\x02", 28, std::string("\x08\x01", 2)},
                      DamagedCase{"NoEndRecord", "PK\x05\x06", 0, "XXXX"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tavzip
