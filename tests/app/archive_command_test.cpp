// The archive command: the archive it writes (checked by unzip, 7-Zip and
// Python's zipfile), the archives it deletes, and its failures: a missing
// file, a file the zipper drops, an ID that cannot be a file name.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "platform/drive_table.h"
#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/run_guard.h"
#include "platform/scope_guard.h"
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
    ASSERT_EQ(form().Installation().ArchiveList.Count(), 2u);
    installation_.Drive.WriteFile("Program/TAV99-2612030800.ZIP", "made after the scan");

    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    const std::string path = "T:\\Program\\TAV12345-2612150905.ZIP";
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Archive " + path + " created successfully."});
    EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Plain);
    EXPECT_EQ(view().Beeps, 0);
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612010800.ZIP"));
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612020800.ZIP"));
    // Not listed before, so not deleted; listed again by the scan.
    EXPECT_EQ(form().Installation().ArchiveList.Items(),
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
    ASSERT_EQ(form().Installation().ArchiveList.Count(), 1u);
    EXPECT_EQ(testing::PeerListing(ProgramHost("TAV12345-2612150905.ZIP")).size(), 3u);
    EXPECT_EQ(testing::PeerComplaints(ProgramHost("TAV12345-2612150905.ZIP")), "");
}

TEST_F(ArchiveCommandTest, TheArchiveOfThePreviousRunIsReleasedAndDeleted) {
    Start();
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(form().AbZipper1().FileName(), "");  // let go before the archive took its name
    window_->Now->minute = 6;
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612150905.ZIP"));
    EXPECT_EQ(form().Installation().ArchiveList.Items(), std::vector<std::string>{"T:\\Program\\TAV12345-2612150906.ZIP"});
}

// With nothing listed, Copy has nothing to copy and reads nothing outside
// the list.
TEST_F(ArchiveCommandTest, CopyWithAnEmptyListReadsNothing) {
    Start();
    ASSERT_TRUE(form().Installation().ArchiveList.Empty());
    window_->Browser.Answers.push_back({{"T:\\"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts().back(), texts::NoArchiveToCopy);
    EXPECT_TRUE(window_->Browser.Prompts.empty());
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
        EXPECT_EQ(form().Installation().ArchiveList.Count(), 1u);
        EXPECT_EQ(form().AbZipper1().FileName(), "");
    }
    // Blanks are allowed and used as typed.
    Start("AB 12");
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_TRUE(FileExists("T:\\Program\\TAVAB 12-2612150905.ZIP"));
}

// A failed run, whatever stops it, is an error (one beep, the error box),
// leaves the last good archive and the list as they were, Send and Copy
// still usable, and nothing else in the program's folder: no partial
// archive under either name, no swap file. The cause reaches the view
// beside the message (the command line prints it). A file the zipper
// cannot read when it saves is dropped from the archive and reported
// through the item failure event only; the command must not call that
// archive a success. An unfinished archive that cannot even be made (a
// folder stands at its name) stops the run before the hourglass, the
// host's reason in the error box below the usual line.
TEST_F(ArchiveCommandTest, AFailedRunKeepsTheLastGoodArchiveAndLeavesNothingBehind) {
    const auto host = [this](const std::string& relative) { return installation_.Drive.HostPath(relative); };
    const std::string cat = host("Pelmark/Backup/CAT.DBF");
    const std::string coauth = host("Pelmark/Backup/COAUTH.DBF");
    const std::string newArchive = "Unable to create archive T:\\Program\\TAV12345-2612150905.ZIP";
    enum class TWhen { itemProgress, confirmItem, windowMessages };
    const struct {
        const char* what;
        std::string scisId;
        std::function<void()> before;  // after the start, before the click
        std::string during;            // the item in progress when `change` runs
        std::function<void()> change;
        std::string message;
        std::string cause;  // how the cause begins; empty: no cause given
        // When `change` runs: while `during` is in progress, when the zipper
        // asks to confirm `during`, or when the window first handles its
        // messages during the run.
        TWhen when = TWhen::itemProgress;
    } cases[] = {
        {"a data file missing", "12345", [&] { testing::RemoveHostTree(coauth); }, "", nullptr,
         "Unable to locate file T:\\Pelmark\\Backup\\COAUTH.DBF", ""},
        {"CAT.DBF a link to /dev/zero", "12345",
         [&] {
             testing::RemoveHostTree(cat);
             ASSERT_EQ(symlink("/dev/zero", cat.c_str()), 0);
         },
         "", nullptr, "Unable to use file T:\\Pelmark\\Backup\\CAT.DBF: it is not a regular file.", ""},
        {"COAUTH.DBF a pipe", "12345",
         [&] {
             testing::RemoveHostTree(coauth);
             ASSERT_EQ(mkfifo(coauth.c_str(), 0600), 0);
         },
         "", nullptr, "Unable to use file T:\\Pelmark\\Backup\\COAUTH.DBF: it is not a regular file.", ""},
        {"COAUTH.DBF gone while CAT.DBF is packed", "12345", nullptr, "CAT.DBF",
         [&] { testing::RemoveHostTree(coauth); }, newArchive,
         "T:\\Pelmark\\Backup\\COAUTH.DBF: not found when it was to be added"},
        {"CAT.DBF gone when the zipper confirms it", "12345", nullptr, "CAT.DBF",
         [&] { testing::RemoveHostTree(cat); }, newArchive,
         "T:\\Pelmark\\Backup\\CAT.DBF: Cannot open file \"T:\\Pelmark\\Backup\\CAT.DBF\". The system cannot find the file",
         TWhen::confirmItem},
        {"COAUTH.DBF gone while the window handles its messages", "12345", nullptr, "",
         [&] { testing::RemoveHostTree(coauth); }, newArchive,
         "T:\\Pelmark\\Backup\\COAUTH.DBF: not found when it was to be added", TWhen::windowMessages},
        {"CAT.DBF grows while it is packed", "12345", nullptr, "CAT.DBF",
         [&] { testing::WriteHostFile(cat, testing::ReadHostFile(cat) + "one more record"); }, newArchive,
         "T:\\Pelmark\\Backup\\CAT.DBF: The file changed while it was being read"},
        {"a folder at the unfinished archive's name", "12345",
         [&] { installation_.Drive.MakeFolder("Program/~TAV12345-2612150905.ZIP"); }, "", nullptr,
         newArchive + "\r\nCannot create file \"T:\\Program\\~TAV12345-2612150905.ZIP\". The file exists.", ""},
        {"a folder where the archive would go", "12345",
         [&] { installation_.Drive.MakeFolder("Program/TAV12345-2612150905.ZIP"); }, "", nullptr, newArchive,
         "The new archive could not take the name T:\\Program\\TAV12345-2612150905.ZIP"},
        {"an SCIS ID that makes the path too long", std::string(240, '7'), nullptr, "", nullptr,
         "Invalid SCIS ID. It is part of the archive's file name and makes the archive's path longer than 258 "
         "characters.",
         ""},
    };
    for (const auto& c : cases) {
        for (const char* name : {"$Details.txt", "CAT.DBF", "COAUTH.DBF"})
            testing::RemoveHostTree(host(std::string("Pelmark/Backup/") + name));
        testing::RemoveHostTree(host("Program"));
        installation_.Write();
        installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "the last good archive");
        Start(c.scisId);
        ASSERT_EQ(form().Installation().ArchiveList.Count(), 1u) << c.what;
        ASSERT_TRUE(form().Enabled(TControl::btnSend)) << c.what;
        if (c.before) c.before();
        std::function<void()> change = c.change;
        const auto runChange = [&](TWhen when, const std::string& item) {
            if (change && when == c.when && item == c.during) std::exchange(change, nullptr)();
        };
        form().AbZipper1().OnArchiveItemProgress = [&](TAbObject&, TAbArchiveItem& item, uint8_t, bool&) {
            runChange(TWhen::itemProgress, item.Name());
        };
        form().AbZipper1().OnConfirmProcessItem = [&](TAbObject&, TAbArchiveItem& item, TAbProcessType, bool&) {
            runChange(TWhen::confirmItem, item.Name());
        };
        view().OnProcessMessages = [&] { runChange(TWhen::windowMessages, ""); };
        const std::set<std::string> program = testing::HostFolderNames(host("Program"));

        EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed) << c.what;
        EXPECT_EQ(view().Texts(), std::vector<std::string>{c.message}) << c.what;
        ASSERT_EQ(view().Messages.size(), 1u) << c.what;
        EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Error) << c.what;
        EXPECT_EQ(view().Beeps, 1) << c.what;
        if (c.cause.empty()) {
            EXPECT_TRUE(view().Causes.empty()) << c.what;
        } else {
            ASSERT_EQ(view().Causes.size(), 1u) << c.what;
            EXPECT_EQ(view().Causes[0].rfind(c.cause, 0), 0u) << c.what << ": " << view().Causes[0];
        }
        EXPECT_FALSE(change) << c.what << ": the change never ran";
        EXPECT_EQ(testing::ReadHostFile(host("Program/TAV12345-2612010800.ZIP")), "the last good archive") << c.what;
        EXPECT_EQ(form().Installation().ArchiveList.Items(), std::vector<std::string>{"T:\\Program\\TAV12345-2612010800.ZIP"})
            << c.what;
        EXPECT_TRUE(form().Enabled(TControl::btnSend)) << c.what;
        EXPECT_TRUE(form().Enabled(TControl::btnCopy)) << c.what;
        EXPECT_EQ(testing::HostFolderNames(host("Program")), program) << c.what;
        // The checks before the run show no hourglass; a run that started
        // shows it and puts the arrow back.
        const std::vector<TCursorShape> cursors =
            c.message == newArchive ? std::vector<TCursorShape>{TCursorShape::crHourGlass, TCursorShape::crDefault}
                                    : std::vector<TCursorShape>{};
        EXPECT_EQ(view().Cursors, cursors) << c.what;
        ExpectRestored();
    }
}

// A listed archive that is read-only stays on disk (the drive layer will
// not delete it, as Windows would not) and is listed again after the run.
TEST_F(ArchiveCommandTest, AReadOnlyListedArchiveStaysAndIsListedAgain) {
    installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "kept");
    installation_.Drive.WriteFile("Program/TAV12345-2612020800.ZIP", "deleted");
    chmod(ProgramHost("TAV12345-2612010800.ZIP").c_str(), 0444);
    Start();
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(testing::ReadHostFile(ProgramHost("TAV12345-2612010800.ZIP")), "kept");
    EXPECT_FALSE(FileExists("T:\\Program\\TAV12345-2612020800.ZIP"));
    EXPECT_EQ(form().Installation().ArchiveList.Items(), (std::vector<std::string>{"T:\\Program\\TAV12345-2612010800.ZIP",
                                                                    "T:\\Program\\TAV12345-2612150905.ZIP"}));
}

// Only regular files are archives: a link of an archive's shape is not
// listed (so neither sent nor copied), not deleted, and the new archive
// replaces a link standing at its own name instead of writing through it.
TEST_F(ArchiveCommandTest, ArchiveShapedLinksAreNeitherListedNorFollowed) {
    installation_.Drive.WriteFile("secret/passwords.txt", "not for the survey");
    installation_.Drive.MakeFolder("Program");
    ASSERT_EQ(symlink(installation_.Drive.HostPath("secret/passwords.txt").c_str(),
                      ProgramHost("TAV12345-2612010800.ZIP").c_str()),
              0);
    ASSERT_EQ(symlink(installation_.Drive.HostPath("secret/written.zip").c_str(),
                      ProgramHost("TAV12345-2612150905.ZIP").c_str()),
              0);
    Start();
    EXPECT_TRUE(form().Installation().ArchiveList.Empty());
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(form().Installation().ArchiveList.Items(), std::vector<std::string>{"T:\\Program\\TAV12345-2612150905.ZIP"});
    EXPECT_FALSE(std::filesystem::is_symlink(ProgramHost("TAV12345-2612150905.ZIP")));
    EXPECT_FALSE(std::filesystem::exists(installation_.Drive.HostPath("secret/written.zip")));
    EXPECT_TRUE(std::filesystem::is_symlink(ProgramHost("TAV12345-2612010800.ZIP")));
    EXPECT_EQ(installation_.Drive.ReadFile("secret/passwords.txt"), "not for the survey");
    EXPECT_EQ(testing::PeerComplaints(ProgramHost("TAV12345-2612150905.ZIP")), "");
}

// A link at the temporary name, leading nowhere or to a file elsewhere: the
// archive is made in the program's folder under its own name, as a file,
// and nothing is written where the link pointed.
TEST_F(ArchiveCommandTest, ALinkAtTheTemporaryNameIsRemovedNotFollowed) {
    installation_.Drive.WriteFile("secret/kept.zip", "someone else's file");
    for (const char* target : {"secret/written.zip", "secret/kept.zip"}) {
        testing::RemoveHostTree(installation_.Drive.HostPath("Program"));
        installation_.Drive.MakeFolder("Program");
        ASSERT_EQ(symlink(installation_.Drive.HostPath(target).c_str(), ProgramHost("~TAV12345-2612150905.ZIP").c_str()),
                  0);
        Start();
        ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded) << target;
        EXPECT_EQ(view().Texts(),
                  std::vector<std::string>{"Archive T:\\Program\\TAV12345-2612150905.ZIP created successfully."});
        EXPECT_FALSE(std::filesystem::is_symlink(ProgramHost("TAV12345-2612150905.ZIP"))) << target;
        EXPECT_EQ(testing::HostFolderNames(installation_.Drive.HostPath("Program")),
                  std::set<std::string>{"TAV12345-2612150905.ZIP"});
        EXPECT_EQ(testing::PeerComplaints(ProgramHost("TAV12345-2612150905.ZIP")), "");
    }
    EXPECT_FALSE(std::filesystem::exists(installation_.Drive.HostPath("secret/written.zip")));
    EXPECT_EQ(installation_.Drive.ReadFile("secret/kept.zip"), "someone else's file");
}

// One run at a time: while another run holds the program's folder, Zip says
// so and changes nothing (the earlier archives, the other run's unfinished
// archive, the list); clean-up afterwards removes only the program's own
// unfinished archives, not other files whose names begin with "~TAV".
TEST_F(ArchiveCommandTest, AnotherRunInTheFolderStopsZipAndCleanUpSparesOtherFiles) {
    installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "the last good archive");
    installation_.Drive.WriteFile("Program/~TAV7-2612150904.ZIP", "the other run's, unfinished");
    installation_.Drive.WriteFile("Program/~TAVERN.ZIP", "not the program's");
    installation_.Drive.WriteFile("Program/~TAV-NOTES.zip", "not the program's either");
    Start();
    const std::set<std::string> before = testing::HostFolderNames(installation_.Drive.HostPath("Program"));
    {
        const TFolderLock other("T:\\Program\\", kRunLockFileName);
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed);
        EXPECT_EQ(view().Texts(), std::vector<std::string>{"Another Zip files or Copy is running in this folder."});
        EXPECT_EQ(view().Messages.back().Kind, TShownMessage::Error);
        EXPECT_EQ(view().Beeps, 1);
        std::set<std::string> now = testing::HostFolderNames(installation_.Drive.HostPath("Program"));
        now.erase(kRunLockFileName);
        EXPECT_EQ(now, before);
        EXPECT_EQ(form().Installation().ArchiveList.Items(), std::vector<std::string>{"T:\\Program\\TAV12345-2612010800.ZIP"});
        EXPECT_TRUE(form().Enabled(TControl::btnSend));
    }
    view().Forget();
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(testing::HostFolderNames(installation_.Drive.HostPath("Program")),
              (std::set<std::string>{"TAV12345-2612150905.ZIP", "~TAV-NOTES.zip", "~TAVERN.ZIP"}));
}

// A program folder that may not be written (a read-only disk here, which
// refuses root too): the specified line with the archive's own name, the
// cause below it, and where the archive goes.
TEST_F(ArchiveCommandTest, AProgramFolderThatMayNotBeWrittenIsNamedAsTheCause) {
    installation_.Drive.MakeFolder("Program");
    const std::string program = installation_.Drive.HostPath("Program");
    if (!testing::MountSmallDisk(program, "64k", true)) GTEST_SKIP() << "cannot mount a read-only disk here";
    Start();
    EXPECT_EQ(form().btnZipClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(),
              std::vector<std::string>{"Unable to create archive T:\\Program\\TAV12345-2612150905.ZIP\r\n"
                                       "Access is denied.\r\n"
                                       "The archive is written next to the program, in T:\\Program\\. Put the "
                                       "program in a folder you may write to."});
    EXPECT_EQ(view().Messages.back().Kind, TShownMessage::Error);
    EXPECT_TRUE(testing::HostFolderNames(program).empty());
    ExpectRestored();
    testing::UnmountSmallDisk(program);
}

// CAT.DBF and cat.dbf side by side (a Windows backup copied onto a
// case-sensitive disk): the archive takes CAT.DBF, the file the name
// opens, as the drive layer's lookup does.
TEST_F(ArchiveCommandTest, NamesDifferingInCaseTakeTheExactName) {
    ASSERT_TRUE(testing::RequirePeers());
    installation_.Drive.WriteFile("Pelmark/Backup/cat.dbf", "an older catalogue in lower case");
    Start();
    ASSERT_EQ(form().btnZipClick(), TCommandResult::crSucceeded);
    const std::string zip = ProgramHost("TAV12345-2612150905.ZIP");
    const std::vector<testing::TPeerEntry> entries = testing::PeerListing(zip);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].Name, "CAT.DBF");
    EXPECT_TRUE(testing::PeersExtractTo(zip, "CAT.DBF", installation_.Drive.HostPath("Pelmark/Backup/CAT.DBF")));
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
    // The drive table of this test alone, put back (set or unset as it was)
    // however the test ends.
    const char* was = std::getenv("TAVZIP_DRIVES");
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    TScopeGuard restore([&saved] {
        if (saved)
            setenv("TAVZIP_DRIVES", saved->c_str(), 1);
        else
            unsetenv("TAVZIP_DRIVES");
        TDriveTable::Reload();
    });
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

    EXPECT_EQ(form.Installation().ExeFolder, "");
    ASSERT_FALSE(view.Messages.empty());
    EXPECT_EQ(view.Messages.back().Kind, TShownMessage::Error);
    EXPECT_EQ(view.Messages.back().Text, texts::NoProgramFolder);
    EXPECT_TRUE(std::filesystem::is_empty(installation_.Drive.HostPath("Program")));
}

}  // namespace
}  // namespace tavzip
