// Copy, website and folder selection.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/run_guard.h"
#include "support/app_fixtures.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TShownMessage;
using testing::TWindowHarness;

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        const TLocalDateTime now = testing::LocalDateTime(2026, 12, 15);
        installation_.Drive.WriteFile("Program/TAV12345-2612010800.ZIP", "older");
        installation_.Drive.WriteFile("Program/TAV12345-2612150905.ZIP", "newest archive");
        window_ = std::make_unique<TWindowHarness>(installation_, now);
        form().FormCreate();
        view().Forget();
    }
    TfrmMain& form() { return *window_->Form; }
    testing::TRecordingView& view() { return window_->View; }
    testing::TScriptedBrowser& browser() { return window_->Browser; }

    TSampleInstallation installation_;
    std::unique_ptr<TWindowHarness> window_;
};

TEST_F(FileCommandsTest, CopyPutsTheNewestArchiveIntoTheChosenFolder) {
    installation_.Drive.MakeFolder("Stick");
    installation_.Drive.WriteFile("Stick/TAV12345-2612150905.ZIP", "stale copy");
    browser().Answers.push_back({{"T:\\", "T:\\Pelmark\\", "T:\\Stick"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(browser().Prompts, std::vector<std::string>{"Select folder to copy zip file to"});
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"File T:\\Program\\TAV12345-2612150905.ZIP copied successfully "
                                                        "to T:\\Stick\\TAV12345-2612150905.ZIP"});
    EXPECT_EQ(installation_.Drive.ReadFile("Stick/TAV12345-2612150905.ZIP"), "newest archive");
    // Each selection was shown in the status bar; the last one stays.
    EXPECT_EQ(view().StatusTexts, (std::vector<std::string>{"T:\\", "T:\\Pelmark", "T:\\Stick"}));
    EXPECT_EQ(browser().SelectedFolder, "T:\\Stick");

    // A drive root: one backslash between the drive and the name.
    browser().Answers.push_back({{"T:\\"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(view().Texts().back(),
              "File T:\\Program\\TAV12345-2612150905.ZIP copied successfully to T:\\TAV12345-2612150905.ZIP");
}

TEST_F(FileCommandsTest, CopyFailuresAndCancel) {
    browser().Answers.push_back({{"T:\\Stick"}, false});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crCancelled);
    EXPECT_EQ(form().StatusText(), "");
    EXPECT_TRUE(view().Messages.empty());

    browser().Answers.push_back({{"T:\\NoSuchFolder"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
    ASSERT_EQ(view().Messages.size(), 1u);
    EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Error);
    EXPECT_EQ(view().Messages[0].Text, "Unable to copy file T:\\Program\\TAV12345-2612150905.ZIP to "
                                       "T:\\NoSuchFolder\\TAV12345-2612150905.ZIP");
    EXPECT_EQ(view().Beeps, 1);
    // Onto itself: refused, and the archive is intact.
    browser().Answers.push_back({{"T:\\Program"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
    EXPECT_EQ(installation_.Drive.ReadFile("Program/TAV12345-2612150905.ZIP"), "newest archive");
    // Onto a read-only file of that name: refused by the drive layer, as
    // Windows refuses it, even where the host would let root write.
    installation_.Drive.WriteFile("Locked/TAV12345-2612150905.ZIP", "kept");
    chmod(installation_.Drive.HostPath("Locked/TAV12345-2612150905.ZIP").c_str(), 0444);
    browser().Answers.push_back({{"T:\\Locked"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Messages.back().Text, "Unable to copy file T:\\Program\\TAV12345-2612150905.ZIP to "
                                           "T:\\Locked\\TAV12345-2612150905.ZIP");
    EXPECT_EQ(installation_.Drive.ReadFile("Locked/TAV12345-2612150905.ZIP"), "kept");
}

// A link at the destination's name is replaced by the copy; what it points
// to, inside or outside the chosen folder, is never written.
TEST_F(FileCommandsTest, CopyReplacesALinkAtTheDestinationAndNeverFollowsIt) {
    installation_.Drive.WriteFile("Other/precious.txt", "precious");
    installation_.Drive.MakeFolder("Stick");
    installation_.Drive.MakeFolder("Stick2");
    const std::string name = "TAV12345-2612150905.ZIP";
    ASSERT_EQ(symlink(installation_.Drive.HostPath("Other/precious.txt").c_str(),
                      installation_.Drive.HostPath("Stick/" + name).c_str()), 0);
    ASSERT_EQ(symlink(installation_.Drive.HostPath("Outside/made.zip").c_str(),
                      installation_.Drive.HostPath("Stick2/" + name).c_str()), 0);
    for (const char* folder : {"Stick", "Stick2"}) {
        browser().Answers.push_back({{std::string("T:\\") + folder}, true});
        EXPECT_EQ(form().btnCopyClick(), TCommandResult::crSucceeded) << folder;
        const std::string host = installation_.Drive.HostPath(std::string(folder) + "/" + name);
        struct stat st {};
        ASSERT_EQ(lstat(host.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << folder;
        EXPECT_EQ(testing::ReadHostFile(host), "newest archive");
        EXPECT_EQ(testing::HostFolderNames(installation_.Drive.HostPath(folder)), std::set<std::string>{name});
    }
    EXPECT_EQ(installation_.Drive.ReadFile("Other/precious.txt"), "precious");
    EXPECT_FALSE(FileExists("T:\\Outside\\made.zip"));
}

// A stick too small for the archive: the copy fails with the host's cause
// on the line below the message, the file of that name already there keeps
// its bytes, and the copy's temporary file is gone.
TEST_F(FileCommandsTest, ACopyThatFillsTheDiskKeepsWhatWasThereAndSaysWhy) {
    const std::string name = "TAV12345-2612150905.ZIP";
    installation_.Drive.WriteFile("Program/" + name, std::string(1 << 20, 'A'));
    installation_.Drive.MakeFolder("Stick");
    const std::string stick = installation_.Drive.HostPath("Stick");
    if (!testing::MountSmallDisk(stick, "256k")) GTEST_SKIP() << "cannot mount a small disk here";
    installation_.Drive.WriteFile("Stick/" + name, "last year's copy");
    browser().Answers.push_back({{"T:\\Stick"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to copy file T:\\Program\\" + name + " to T:\\Stick\\" + name});
    EXPECT_EQ(view().Messages.back().Kind, TShownMessage::Error);
    EXPECT_EQ(view().Causes, std::vector<std::string>{"No space left on device"});
    EXPECT_EQ(installation_.Drive.ReadFile("Stick/" + name), "last year's copy");
    EXPECT_EQ(testing::HostFolderNames(stick), std::set<std::string>{name});
    testing::UnmountSmallDisk(stick);
}

// Copy takes the archive with the latest date and time in its name, not an
// older one of another SCIS ID that sorts after it.
TEST_F(FileCommandsTest, CopyTakesTheNewestArchiveNotTheLastInTheList) {
    installation_.Drive.WriteFile("Program/TAV9-2612100900.ZIP", "kept, read-only, of another ID");
    form().ScanArchives();
    ASSERT_EQ(form().Installation().ArchiveList.Last(), "T:\\Program\\TAV9-2612100900.ZIP");
    installation_.Drive.MakeFolder("Stick");
    browser().Answers.push_back({{"T:\\Stick"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(installation_.Drive.ReadFile("Stick/TAV12345-2612150905.ZIP"), "newest archive");
    EXPECT_FALSE(FileExists("T:\\Stick\\TAV9-2612100900.ZIP"));
}

// While another run holds the program folder, Copy says so and copies
// nothing; once it has let go, Copy works.
TEST_F(FileCommandsTest, CopyWaitsForNoOtherRunInTheProgramFolder) {
    installation_.Drive.MakeFolder("Stick");
    {
        const TFolderLock other("T:\\Program\\", kRunLockFileName);
        ASSERT_TRUE(other.Held());
        browser().Answers.push_back({{"T:\\Stick"}, true});
        EXPECT_EQ(form().btnCopyClick(), TCommandResult::crFailed);
        EXPECT_EQ(view().Texts(), std::vector<std::string>{"Another Zip files or Copy is running in this folder."});
        EXPECT_EQ(view().Messages.back().Kind, TShownMessage::Error);
        EXPECT_FALSE(FileExists("T:\\Stick\\TAV12345-2612150905.ZIP"));
    }
    browser().Answers.push_back({{"T:\\Stick"}, true});
    EXPECT_EQ(form().btnCopyClick(), TCommandResult::crSucceeded);
    // The lock file goes with the run that held it.
    EXPECT_EQ(testing::HostFolderNames(installation_.Drive.HostPath("Program")),
              (std::set<std::string>{"TAV12345-2612010800.ZIP", "TAV12345-2612150905.ZIP"}));
}

TEST_F(FileCommandsTest, WebsiteOpensTheFieldThroughTheShell) {
    EXPECT_EQ(form().btnWebClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(window_->Shell.Opened, std::vector<std::string>{"https://survey.example.com/upload?action=tavupload"});
    EXPECT_TRUE(view().Messages.empty());
    form().UserEdited(TControl::edtWeb, "");
    EXPECT_EQ(form().btnWebClick(), TCommandResult::crIgnored);
    EXPECT_EQ(window_->Shell.Opened.size(), 1u);
}

TEST_F(FileCommandsTest, ShellErrorsAreShownWithTheCaptionError) {
    const std::pair<int, const char*> cases[] = {{0, "Error: Out of memory"},
                                                 {2, "Error: File not found"},
                                                 {3, "Error: Directory not found"},
                                                 {11, "Error: Wrong format in EXE"},
                                                 {31, "Error Nr: 31 in ShellExecute"},
                                                 {32, "Error Nr: 32 in ShellExecute"}};
    form().UserEdited(TControl::edtWeb, "not an address");
    for (const auto& [result, text] : cases) {
        view().Forget();
        window_->Shell.Result = result;
        EXPECT_EQ(form().btnWebClick(), TCommandResult::crFailed);
        ASSERT_EQ(view().Messages.size(), 1u);
        EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Box);
        EXPECT_EQ(view().Messages[0].Caption, "Error");
        EXPECT_EQ(view().Messages[0].Text, text);
        EXPECT_EQ(view().Beeps, 0);
    }
    window_->Shell.Result = 33;
    view().Forget();
    EXPECT_EQ(form().btnWebClick(), TCommandResult::crSucceeded);
    EXPECT_TRUE(view().Messages.empty());
}

TEST_F(FileCommandsTest, TheFolderButtonPutsTheFolderInTheFieldAndChecksIt) {
    installation_.Write("Other");
    browser().Answers.push_back({{"T:\\Other"}, true});
    EXPECT_EQ(form().btnSFolderClick(), TCommandResult::crSucceeded);
    EXPECT_EQ(browser().Prompts, std::vector<std::string>{"Select folder containing Korvane data"});
    EXPECT_EQ(form().Text(TControl::edtData), "T:\\Other");
    EXPECT_EQ(form().Installation().DataFolder, "T:\\Other\\");
    EXPECT_EQ(form().Text(TControl::lblVers), "6.2.0.14");

    // A folder without Backup: reported, and the field is emptied.
    installation_.Drive.MakeFolder("Empty");
    browser().Answers.push_back({{"T:\\Empty"}, true});
    EXPECT_EQ(form().btnSFolderClick(), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to locate file T:\\Empty\\Backup\\$Details.txt"});
    EXPECT_EQ(form().Text(TControl::edtData), "");

    // Cancel clears the status text and changes nothing else.
    browser().Answers.push_back({{"T:\\Other"}, false});
    EXPECT_EQ(form().btnSFolderClick(), TCommandResult::crCancelled);
    EXPECT_EQ(form().StatusText(), "");
    EXPECT_EQ(form().Text(TControl::edtData), "");
}

// The copy's browser and the data folder's each open where they were left,
// never where the other was; the data folder's starts at the folder the
// data field names, when it names one.
TEST_F(FileCommandsTest, EachUseOfTheFolderBrowserStartsOnItsOwnFolder) {
    installation_.Write("Other");
    installation_.Drive.MakeFolder("Stick");
    const struct {
        TCommandResult (TfrmMain::*Click)();
        const char* DataField;  // typed before the click; null: as it is
        std::vector<std::string> Selections;
        bool Confirm;
        const char* StartsAt;
    } steps[] = {
        {&TfrmMain::btnCopyClick, nullptr, {"T:\\Stick"}, true, ""},
        {&TfrmMain::btnSFolderClick, nullptr, {"T:\\Other"}, true, "T:\\Pelmark"},
        {&TfrmMain::btnCopyClick, nullptr, {"T:\\Pelmark", "T:\\"}, false, "T:\\Stick"},
        {&TfrmMain::btnCopyClick, nullptr, {}, false, "T:\\"},
        {&TfrmMain::btnSFolderClick, " T:\\Pelmark\\ ", {"T:\\Stick"}, false, "T:\\Pelmark"},
        {&TfrmMain::btnSFolderClick, "", {}, false, "T:\\Stick"},
        {&TfrmMain::btnCopyClick, nullptr, {}, false, "T:\\"},
    };
    for (const auto& step : steps) {
        if (step.DataField) form().UserEdited(TControl::edtData, step.DataField);
        browser().Answers.push_back({step.Selections, step.Confirm});
        (form().*step.Click)();
    }
    std::vector<std::string> expected;
    for (const auto& step : steps) expected.push_back(step.StartsAt);
    EXPECT_EQ(browser().StartFolders, expected);
    EXPECT_EQ(installation_.Drive.ReadFile("Stick/TAV12345-2612150905.ZIP"), "newest archive");
}

}  // namespace
}  // namespace tavzip

namespace tavzip {
namespace {

TEST(FolderBrowserRulesTest, SelectedFolderDropsTheTrailingBackslashExceptForADrive) {
    testing::TScriptedBrowser browser;
    std::vector<std::string> seen;
    browser.OnSelChanged = [&](TStBrowser& sender) { seen.push_back(sender.SelectedFolder); };
    browser.Answers.push_back({{"T:\\Stick\\", "E:\\", "E:", "\\\\server\\share\\"}, true});
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(seen, (std::vector<std::string>{"T:\\Stick", "E:\\", "E:\\", "\\\\server\\share"}));
    EXPECT_EQ(browser.Folder(), "\\\\server\\share");
}

// Items of the tree without a file-system path (the computer, the network)
// come as empty paths: no folder is selected by them, and the status bar
// keeps showing the last folder.
TEST(FolderBrowserRulesTest, SelectionsWithoutAFileSystemPathAreIgnored) {
    testing::TScriptedBrowser browser;
    std::vector<std::string> seen;
    browser.OnSelChanged = [&](TStBrowser& sender) { seen.push_back(sender.SelectedFolder); };
    browser.Answers.push_back({{"T:\\Stick", "", "E:\\", ""}, false});
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(seen, (std::vector<std::string>{"T:\\Stick", "E:\\"}));
    EXPECT_EQ(browser.SelectedFolder, "E:\\");
}

// The authentication dialog's OK rule, which both windows follow (their
// tests check the wiring): OK needs a character in each field, and blanks
// are characters.
TEST(AuthenticateRulesTest, OkNeedsBothFieldsAndBlanksCount) {
    const struct {
        const char* user;
        const char* password;
        bool ok;
    } cases[] = {
        {"", "", false},        {"librarian", "", false}, {"", "secret", false}, {"librarian", "secret", true},
        {"librarian", " ", true}, {" ", "secret", true},    {" ", " ", true},      {"\t", "x", true},
        {"x", "\xC3\xA9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAuthenticateRules::OkEnabled(c.user, c.password), c.ok) << "'" << c.user << "' '" << c.password << "'";
}

}  // namespace
}  // namespace tavzip
