// The archive command: the archive it writes (checked by unzip, 7-Zip and
// Python's zipfile), the archives it deletes, and its failures: a missing
// file, a file the zipper drops, an ID that cannot be a file name.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/drive_table.h"
#include "platform/file_system.h"
#include "support/app_fixtures.h"
#include "support/archive_peers.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TShownMessage;
using testing::TWindowHarness;

class ArchiveCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        now_ = testing::LocalDateTime(2026, 12, 15, 9, 5, 59);
    }
    // Starts the window, types the SCIS ID and forgets the start's messages.
    void Start(const std::string& scisId = "12345") {
        window_ = std::make_unique<TWindowHarness>(installation_, now_);
        form().FormCreate();
        form().UserEdited(TControl::edtID, scisId);
        view().Forget();
    }
    TfrmMain& form() { return *window_->Form; }
    testing::TRecordingView& view() { return window_->View; }
    std::string ProgramHost(const std::string& name) { return installation_.Drive.HostPath("Program/" + name); }
    void ExpectRestored() {
        EXPECT_EQ(form().Cursor(), TCursorShape::crDefault);
        EXPECT_EQ(form().StatusText(), "");
        EXPECT_EQ(form().MeterPercent(TMeter::AbMeter1), 0);
        EXPECT_EQ(form().MeterPercent(TMeter::AbMeter2), 0);
    }

    TSampleInstallation installation_;
    TLocalDateTime now_;
    std::unique_ptr<TWindowHarness> window_;
};

TEST_F(ArchiveCommandTest, PacksTheThreeBackupFilesIntoANewListedArchive) {
    ASSERT_TRUE(testing::RequirePeers());
    installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "old");
    installation_.Drive.WriteFile("Program/TAV12345-2612020800.ZIP", "older");
    Start();
    ASSERT_EQ(form().ArchiveList.Count(), 2u);
    installation_.Drive.WriteFile("Program/TAV99-2612030800.ZIP", "made after the scan");

    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    const std::string path = "T:\\Program\\TAV12345-2612150905.ZIP";
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Archive " + path + " created successfully."});
    EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Plain);
    EXPECT_EQ(view().Beeps, 0);
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612010800.ZIP"));
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612020800.ZIP"));
    // Not listed before, so not deleted; listed again by the scan.
    EXPECT_EQ(form().ArchiveList.Items(),
              (std::vector<std::string>{path, "T:\\Program\\TAV99-2612030800.ZIP"}));
    ExpectRestored();
    EXPECT_EQ(view().StatusTexts[0], "Compressing file T:\\Pelmark\\Backup\\$Details.txt");
    EXPECT_EQ(view().StatusTexts[1], "Compressing file T:\\Pelmark\\Backup\\CAT.DBF");
    EXPECT_EQ(view().StatusTexts[2], "Compressing file T:\\Pelmark\\Backup\\COAUTH.DBF");
    EXPECT_FALSE(view().MeterChanges.empty());

    const std::string zip = ProgramHost("TAV12345-2612150905.ZIP");
    EXPECT_EQ(testing::PeerComplaints(zip), "");
    const std::vector<testing::TPeerEntry> entries = testing::PeerListing(zip);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "$Details.txt");
    EXPECT_EQ(entries[1].Name, "CAT.DBF");
    EXPECT_EQ(entries[2].Name, "COAUTH.DBF");
    for (const char* name : {"$Details.txt", "CAT.DBF", "COAUTH.DBF"})
        EXPECT_TRUE(testing::PeersExtractTo(zip, name, installation_.Drive.HostPath(std::string("Pelmark/Backup/") + name)))
            << name;

    // The newest archive is TAV99 (it sorts after TAV12345): made this year.
    EXPECT_TRUE(form().Enabled(TControl::btnWeb));
    EXPECT_TRUE(form().Enabled(TControl::btnSend));
    EXPECT_TRUE(form().Enabled(TControl::btnCopy));
}

TEST_F(ArchiveCommandTest, TwoRunsInOneMinuteGiveOneArchiveListedOnce) {
    Start();
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    ASSERT_EQ(form().ArchiveList.Count(), 1u);
    EXPECT_EQ(testing::PeerListing(ProgramHost("TAV12345-2612150905.ZIP")).size(), 3u);
    EXPECT_EQ(testing::PeerComplaints(ProgramHost("TAV12345-2612150905.ZIP")), "");
}

TEST_F(ArchiveCommandTest, TheArchiveOfThePreviousRunIsReleasedAndDeleted) {
    Start();
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(form().AbZipper1().FileName(), "T:\\Program\\TAV12345-2612150905.ZIP");
    window_->Now->minute = 6;
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612150905.ZIP"));
    EXPECT_EQ(form().ArchiveList.Items(), std::vector<std::string>{"T:\\Program\\TAV12345-2612150906.ZIP"});
}

TEST_F(ArchiveCommandTest, AMissingBackupFileStopsBeforeAnythingIsAdded) {
    installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "old");
    Start();
    ASSERT_TRUE(form().Enabled(TControl::btnSend));
    testing::RemoveHostTree(installation_.Drive.HostPath("Pelmark/Backup/COAUTH.DBF"));
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to locate file T:\\Pelmark\\Backup\\COAUTH.DBF"});
    EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Error);
    EXPECT_EQ(view().Beeps, 1);
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612010800.ZIP"));
    EXPECT_TRUE(form().ArchiveList.Empty());
    EXPECT_FALSE(form().Enabled(TControl::btnSend));
    EXPECT_TRUE(form().Enabled(TControl::btnCopy));  // left as it was
    EXPECT_TRUE(FileExists("T:\\Program\\TAV12345-2612150905.ZIP"));  // created empty, not listed
    EXPECT_TRUE(view().Cursors.empty());

    // Copy now has nothing to copy and reads nothing outside the list.
    window_->Browser.Answers.push_back({{"T:\\"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts().back(), texts::NoArchiveToCopy);
    EXPECT_TRUE(window_->Browser.Prompts.empty());
}

// A file the zipper cannot read when it saves is dropped from the archive
// and reported through the item failure event only; the command must not
// call that archive a success.
TEST_F(ArchiveCommandTest, AFileTheZipperDropsFailsTheCommand) {
    Start();
    const std::string cat = installation_.Drive.HostPath("Pelmark/Backup/CAT.DBF");
    form().AbZipper1().OnConfirmProcessItem = [&](TAbObject&, TAbArchiveItem& item, TAbProcessType, bool&) {
        if (item.Name() == "CAT.DBF") testing::RemoveHostTree(cat);  // gone before it is compressed
    };
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(),
              std::vector<std::string>{"Unable to create archive T:\\Program\\TAV12345-2612150905.ZIP"});
    EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Error);
    EXPECT_EQ(view().Beeps, 1);
    EXPECT_TRUE(form().ArchiveList.Empty());
    ExpectRestored();
}

TEST_F(ArchiveCommandTest, AFileThatVanishesDuringTheRunFailsTheCommand) {
    Start();
    const std::string coauth = installation_.Drive.HostPath("Pelmark/Backup/COAUTH.DBF");
    view().OnProcessMessages = [&] { testing::RemoveHostTree(coauth); };
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(),
              std::vector<std::string>{"Unable to create archive T:\\Program\\TAV12345-2612150905.ZIP"});
    EXPECT_TRUE(form().ArchiveList.Empty());
}

TEST_F(ArchiveCommandTest, AnIdThatCannotBeAFileNameIsRefusedBeforeAnythingIsDeleted) {
    installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "old");
    for (const char* id : {"..\\..\\EVIL", "A/B", "X:Y", "A*", "Q\"", "TAB\tID"}) {
        Start(id);
        ASSERT_EQ(form().ScisId.empty(), false);
        EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed) << id;
        ASSERT_EQ(view().Messages.size(), 1u) << id;
        EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Error);
        EXPECT_NE(view().Messages[0].Text.find("SCIS ID"), std::string::npos);
        EXPECT_TRUE(FileExists("T:\\Program\\TAV12345-2612010800.ZIP")) << id;
        EXPECT_EQ(form().ArchiveList.Count(), 1u);
        EXPECT_EQ(form().AbZipper1().FileName(), "");
    }
    // Blanks are allowed and used as typed.
    Start("AB 12");
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_TRUE(FileExists("T:\\Program\\TAVAB 12-2612150905.ZIP"));
}

TEST_F(ArchiveCommandTest, ACommandArrivingDuringTheRunIsIgnored) {
    Start();
    std::vector<TCommandResult> nested;
    view().OnProcessMessages = [&] {
        if (nested.empty()) nested.push_back(form().btnZipClick());
    };
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], TCommandResult::crIgnored);
}

// The running program (this test) on no drive of the table: the window has
// no folder for archives and says so when Zip is clicked; nothing is written,
// in particular not into the current folder.
TEST_F(ArchiveCommandTest, AProgramOnNoDriveSaysSoAndWritesNothing) {
    const std::string saved = std::getenv("TAVZIP_DRIVES");
    setenv("TAVZIP_DRIVES", ("T=fixed:" + installation_.Drive.HostRoot()).c_str(), 1);
    TDriveTable::Reload();
    ASSERT_EQ(ExecutableFolder(), "") << "the test program must lie outside the drive";
    SetCurrentDir("T:\\Program");
    testing::TRecordingView view;
    TMainWindowServices services;
    services.View = &view;
    TfrmMain form(services);
    form.FormCreate();
    form.UserEdited(TControl::edtID, "12345");
    ASSERT_TRUE(form.Enabled(TControl::btnZip));
    EXPECT_EQ(form.btnZipClick(), TCommandResult::crFailed);
    setenv("TAVZIP_DRIVES", saved.c_str(), 1);
    TDriveTable::Reload();

    EXPECT_EQ(form.ExeFolder, "");
    ASSERT_FALSE(view.Messages.empty());
    EXPECT_EQ(view.Messages.back().Kind, TShownMessage::Error);
    EXPECT_EQ(view.Messages.back().Text, texts::NoProgramFolder);
    EXPECT_TRUE(std::filesystem::is_empty(installation_.Drive.HostPath("Program")));
}

}  // namespace
}  // namespace tavzip
