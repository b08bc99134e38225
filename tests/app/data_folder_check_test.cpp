// The data folder check: the state it leaves, each failure row, the backup
// stamp shown in lblBU and the settings it reads.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "formats/date_picture.h"
#include "formats/ini_file.h"
#include "support/app_fixtures.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TShownMessage;
using testing::TWindowHarness;

class DataFolderCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        const TLocalDateTime now = testing::LocalDateTime(2026, 12, 15);
        window_ = std::make_unique<TWindowHarness>(installation_, now);
        form().FormCreate();
        view().Forget();
    }
    TfrmMain& form() { return *window_->Form; }
    testing::TRecordingView& view() { return window_->View; }
    // Types the data folder and clicks Check.
    TCommandResult Check(const std::string& folder) {
        form().UserEdited(TControl::edtData, folder);
        return form().btnCheckClick();
    }
    void ExpectCursorAndStatusRestored() {
        ASSERT_FALSE(view().Cursors.empty());
        EXPECT_EQ(view().Cursors.front(), TCursorShape::crHourGlass);
        EXPECT_EQ(view().Cursors.back(), TCursorShape::crDefault);
        ASSERT_FALSE(view().StatusTexts.empty());
        EXPECT_EQ(view().StatusTexts.front(), "Checking data folder");
        EXPECT_EQ(form().StatusText(), "");
    }

    TSampleInstallation installation_;
    std::unique_ptr<TWindowHarness> window_;
};

TEST_F(DataFolderCheckTest, AFolderWithOrWithoutBackslashGivesOneDataFolder) {
    for (const char* typed : {"T:\\Pelmark", "T:\\Pelmark\\", "  T:\\Pelmark\t"}) {
        EXPECT_EQ(Check(typed), TCommandResult::crSucceeded) << typed;
        EXPECT_EQ(form().Installation().DataFolder, "T:\\Pelmark\\");
        EXPECT_EQ(form().Installation().BackupFolder, "T:\\Pelmark\\Backup\\");
        EXPECT_EQ(form().Text(TControl::lblBU), "14 December 2026 at 16:45");
        ExpectCursorAndStatusRestored();
        EXPECT_GE(view().StatusRepaints, 2);
    }
    EXPECT_TRUE(view().Messages.empty());
}

TEST_F(DataFolderCheckTest, EachMissingFileIsReportedAndEmptiesTheDataField) {
    const struct {
        const char* Remove;
        const char* Reported;
    } cases[] = {
        {"Pelmark/Backup/$Details.txt", "T:\\Pelmark\\Backup\\$Details.txt"},
        {"Pelmark/CAT.DBF", "T:\\Pelmark\\CAT.DBF"},
        {"Pelmark/COAUTH.DBF", "T:\\Pelmark\\COAUTH.DBF"},
        {"Pelmark/PELEDIT.INI", "T:\\Pelmark\\PELEDIT.INI"},
        {"Pelmark/PelUtil.exe", "T:\\Pelmark\\PelUtil.exe"},
    };
    for (const auto& c : cases) {
        installation_.Write();
        ASSERT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
        form().UserEdited(TControl::edtID, "99");
        ASSERT_TRUE(form().Enabled(TControl::btnZip));
        view().Forget();
        testing::RemoveHostTree(installation_.Drive.HostPath(c.Remove));
        EXPECT_EQ(form().btnCheckClick(), TCommandResult::crFailed);
        EXPECT_EQ(view().Texts(), std::vector<std::string>{std::string("Unable to locate file ") + c.Reported});
        EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Plain);
        EXPECT_EQ(view().Beeps, 1);
        EXPECT_EQ(form().Installation().DataFolder, "");
        EXPECT_EQ(form().Installation().BackupFolder, "");
        EXPECT_EQ(form().Text(TControl::edtData), "");
        EXPECT_EQ(form().Text(TControl::lblBU), "");
        EXPECT_EQ(form().Text(TControl::lblVers), "");
        EXPECT_FALSE(form().Enabled(TControl::btnCheck));
        EXPECT_FALSE(form().Enabled(TControl::btnZip));
        ExpectCursorAndStatusRestored();
    }
}

TEST_F(DataFolderCheckTest, OnlyTheFirstMissingFileIsReported) {
    testing::RemoveHostTree(installation_.Drive.HostPath("Pelmark/COAUTH.DBF"));
    testing::RemoveHostTree(installation_.Drive.HostPath("Pelmark/CAT.DBF"));
    Check("T:\\Pelmark");
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to locate file T:\\Pelmark\\CAT.DBF"});
}

TEST_F(DataFolderCheckTest, ABareDriveBecomesItsRootAndOneLetterStaysAsTyped) {
    Check("T:");
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to locate file T:\\Backup\\$Details.txt"});
    view().Forget();
    Check("D");
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to locate file DBackup\\$Details.txt"});
}

TEST_F(DataFolderCheckTest, ABlankDataFieldDoesNothingButClearTheLabels) {
    form().UserEdited(TControl::edtID, "77");
    const std::string folder = form().Installation().DataFolder;
    EXPECT_EQ(Check("  \t "), TCommandResult::crFailed);
    EXPECT_EQ(form().Installation().DataFolder, folder);
    EXPECT_EQ(form().Text(TControl::lblBU), "");
    EXPECT_EQ(form().Text(TControl::lblVers), "");
    EXPECT_EQ(form().Installation().DetailsTitle, "");
    EXPECT_EQ(form().ScisId, "77");
    EXPECT_TRUE(view().Cursors.empty());
    EXPECT_TRUE(view().Messages.empty());
}

TEST_F(DataFolderCheckTest, MissingMailSettingsAreReportedAndTheCheckGoesOn) {
    const std::string notConfigured =
        "Send Mail has not been configured!\r\rTo enable sending mail, run Utilities and go to Setup/Send Mail Setup.";
    for (const std::string& settings : {TSampleInstallation::Settings("", 25, "a@b.example", 0),
                                        TSampleInstallation::Settings("mail.example", 25, "", 1),
                                        std::string("no sections at all")}) {
        installation_.Drive.WriteFile("Pelmark/PELEDIT.INI", settings);
        view().Forget();
        EXPECT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
        EXPECT_EQ(view().Texts(), std::vector<std::string>{notConfigured});
        EXPECT_EQ(view().Beeps, 1);
        EXPECT_EQ(form().Text(TControl::lblVers), "6.2.0.14");
    }
}

// A port that is not a number is kept as a problem for the mail command
// (which refuses it), never silently replaced by 25; a comment after the
// number is left out.
TEST_F(DataFolderCheckTest, SettingsAreReadAsIntegersAndFlags) {
    const struct {
        const char* Port;
        const char* Authenticate;
        int32_t ExpectedPort;
        bool ExpectedAuthenticate;
        const char* Problem;
    } cases[] = {
        {"0x1D", "1", 29, true, ""},
        {"abc", "yes", 0, false, "Invalid port abc: a port is a number from 1 to 65535."},
        {"587", "0", 587, false, ""},
        {"", "-1", 25, true, ""},
        {"2541 ; mail port", "1", 2541, true, ""},
        {"2541\t;", "1", 2541, true, ""},
        {"; the default", "1", 25, true, ""},
        {"2541;x", "1", 0, true, "Invalid port 2541;x: a port is a number from 1 to 65535."},
        {"25 41", "1", 0, true, "Invalid port 25 41: a port is a number from 1 to 65535."},
        {"2541 # mail port", "1", 0, true, "Invalid port 2541 # mail port: a port is a number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        installation_.Drive.WriteFile("Pelmark/PELEDIT.INI", std::string("[mailsender]\nhost = h\nfrom=f\nPort=") +
                                                                 c.Port + "\nAuthenticate=" + c.Authenticate + "\n");
        Check("T:\\Pelmark");
        EXPECT_EQ(form().Installation().MailPort, c.ExpectedPort) << c.Port;
        EXPECT_EQ(form().Installation().MailPortProblem, c.Problem) << c.Port;
        EXPECT_EQ(form().Installation().MailAuthenticate, c.ExpectedAuthenticate) << c.Authenticate;
        EXPECT_EQ(form().Installation().MailHost, "h");
    }
}

TEST_F(DataFolderCheckTest, TheBackupStampBecomesTheLabel) {
    const struct {
        std::string Details;
        std::string Label;
        std::string Title;
    } cases[] = {
        {"School\r\n20070315 14:05\r\n", "15 March 2007 at 14:05", "School"},
        {"School\n20070305", "5 March 2007 at ", "School"},
        // Lines ended by CR alone, or by CR LF and LF mixed, read alike.
        {"School\r20070315 14:05\r", "15 March 2007 at 14:05", "School"},
        {"School\r20070315 14:05", "15 March 2007 at 14:05", "School"},
        {"School\n20070315 14:05\r\n", "15 March 2007 at 14:05", "School"},
        // A title longer than a line may be is cut; the stamp after it is read.
        {std::string(1 << 20, 'T') + "\r\n20070315 14:05\r\n", "15 March 2007 at 14:05",
         std::string(kDetailsLineMaxLength, 'T')},
        {"Only a title\r\n", "", "Only a title"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        installation_.Drive.WriteFile("Pelmark/Backup/$Details.txt", c.Details);
        view().Forget();
        EXPECT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
        EXPECT_EQ(form().Text(TControl::lblBU), c.Label) << c.Details.substr(0, 40);
        EXPECT_EQ(form().Installation().DetailsTitle, c.Title);
        EXPECT_EQ(form().Text(TControl::lblVers), "6.2.0.14");  // shown also without a stamp
        EXPECT_TRUE(view().Messages.empty());
    }
    // Without a backup date Zip stays disabled even with a SCIS ID.
    form().UserEdited(TControl::edtID, "5");
    EXPECT_FALSE(form().Enabled(TControl::btnZip));
}

// A settings file of many megabytes is read only up to its limit, and the
// check says so, naming the file; the settings at its start still count.
TEST_F(DataFolderCheckTest, AHugeSettingsFileIsReadInPartAndSaysSo) {
    std::string text = TSampleInstallation::Settings("mail.school.example", 2525, "library@school.example", 0);
    const std::string filler = "; padding line of the settings file, repeated\r\n";
    while (text.size() < 3 * kIniFileMaxSize / 2) text += filler;
    text += "[Late]\r\nKey=never read\r\n";
    installation_.Drive.WriteFile("Pelmark/PELEDIT.INI", text);
    EXPECT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
    EXPECT_EQ(form().Installation().MailHost, "mail.school.example");
    EXPECT_EQ(form().Installation().MailPort, 2525);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"The settings file T:\\Pelmark\\PELEDIT.INI is larger than 2 MB; "
                                                        "only its first 2 MB were read."});
    const TIniFile settings("T:\\Pelmark\\PELEDIT.INI");
    EXPECT_TRUE(settings.Truncated());
    EXPECT_EQ(settings.ReadString("Late", "Key", "default"), "default");
}

TEST_F(DataFolderCheckTest, AnUnreadableDetailsFileIsReportedWithoutBeep) {
    // A socket exists as a non-directory entry but cannot be opened as a file.
    const std::string host = installation_.Drive.HostPath("Pelmark/Backup/$Details.txt");
    testing::RemoveHostTree(host);
    ASSERT_EQ(testing::RunCommand("/usr/bin/python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' " +
                                  testing::ShellQuote(host)),
              0);
    form().UserEdited(TControl::edtID, "5");
    EXPECT_EQ(Check("T:\\Pelmark"), TCommandResult::crFailed);
    EXPECT_EQ(view().Texts(), std::vector<std::string>{"Unable to read file T:\\Pelmark\\Backup\\$Details.txt"});
    EXPECT_EQ(view().Beeps, 0);
    EXPECT_EQ(form().Text(TControl::lblBU), "");
    EXPECT_EQ(form().Text(TControl::lblVers), "");
    EXPECT_FALSE(form().Enabled(TControl::btnZip));  // the buttons were updated
    ExpectCursorAndStatusRestored();
}

TEST_F(DataFolderCheckTest, UtilitiesWithoutVersionGoToTheDefaultErrorDisplay) {
    installation_.Drive.WriteFile("Pelmark/PelUtil.exe", "#!/bin/sh\necho not a Windows program\n");
    form().UserEdited(TControl::edtID, "5");
    form().UserEdited(TControl::edtData, "T:\\Pelmark\\");
    const bool zipBefore = form().Enabled(TControl::btnZip);
    view().Forget();
    EXPECT_EQ(form().btnCheckClick(), TCommandResult::crFailed);
    ASSERT_EQ(view().Messages.size(), 1u);
    EXPECT_EQ(view().Messages[0].Kind, TShownMessage::Exception);
    EXPECT_NE(view().Messages[0].Text.find("T:\\Pelmark\\PelUtil.exe"), std::string::npos);
    EXPECT_NE(view().Messages[0].Text.find("not a Windows program file"), std::string::npos);
    EXPECT_EQ(form().Text(TControl::lblVers), "");
    EXPECT_EQ(form().Text(TControl::lblBU), "14 December 2026 at 16:45");
    EXPECT_EQ(form().Enabled(TControl::btnZip), zipBefore);  // buttons not updated by this check
    ExpectCursorAndStatusRestored();
}

// A settings file, title file or utilities program that is a pipe would
// hold the check until some other program wrote to it. Each is opened
// without waiting and refused as an unreadable file, with the row the check
// already has for that file.
TEST_F(DataFolderCheckTest, APipeInPlaceOfAFileNeverHoldsTheCheck) {
    const struct {
        const char* file;
        TCommandResult result;
        const char* message;  // how the first message begins
    } cases[] = {
        {"Pelmark/Backup/$Details.txt", TCommandResult::crFailed, "Unable to read file T:\\Pelmark\\Backup\\$Details.txt"},
        {"Pelmark/PELEDIT.INI", TCommandResult::crSucceeded, "Send Mail has not been configured!"},
        {"Pelmark/PelUtil.exe", TCommandResult::crFailed,
         "Unable to read version information of \"T:\\Pelmark\\PelUtil.exe\": Cannot open file \"T:\\Pelmark\\PelUtil.exe\". "
         "It is not a regular file."},
    };
    for (const auto& c : cases) {
        installation_.Write();
        const std::string pipe = installation_.Drive.HostPath(c.file);
        testing::RemoveHostTree(pipe);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        view().Forget();
        auto checking = std::async(std::launch::async, [this] { return Check("T:\\Pelmark"); });
        if (checking.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // lets the waiting open go
            checking.wait();
            close(writer);
            FAIL() << c.file << ": the check waited on the pipe";
        }
        EXPECT_EQ(checking.get(), c.result) << c.file;
        ASSERT_FALSE(view().Messages.empty()) << c.file;
        EXPECT_EQ(view().Messages[0].Text.rfind(c.message, 0), 0u) << c.file << ": " << view().Messages[0].Text;
        testing::RemoveHostTree(pipe);
    }
}

// What a check found belongs to the folder it checked. Once the data
// field names another folder (or only blanks), Zip would pack the old
// folder's files and Send would name the old school: both wait for a new
// check, and the labels no longer claim a backup.
class StaleCheckTest : public DataFolderCheckTest {
protected:
    void SetUp() override {
        DataFolderCheckTest::SetUp();
        installation_.Drive.WriteFile("Program/TAV5-2612150900.ZIP", "zip");
        installation_.Write("Schools/Other");
        installation_.Drive.WriteFile("Schools/Other/Backup/$Details.txt", "Other School\r\n20261201 08:00\r\n");
        form().ScanArchives();
        form().UserEdited(TControl::edtID, "5");
    }
    // The state a good check of T:\Pelmark leaves.
    void ExpectGoodCheckOfPelmark() {
        EXPECT_EQ(form().Text(TControl::lblBU), "14 December 2026 at 16:45");
        EXPECT_EQ(form().Installation().DetailsTitle, TSampleInstallation::kTitle);
        EXPECT_EQ(form().Installation().BackupFolder, "T:\\Pelmark\\Backup\\");
        EXPECT_TRUE(form().Enabled(TControl::btnZip));
        EXPECT_TRUE(form().Enabled(TControl::btnSend));
    }
    void ExpectNothingChecked() {
        EXPECT_EQ(form().Text(TControl::lblBU), "");
        EXPECT_EQ(form().Text(TControl::lblVers), "");
        EXPECT_EQ(form().Installation().DetailsTitle, "");
        EXPECT_EQ(form().Installation().BackupFolder, "");
        EXPECT_EQ(form().Installation().MailHost, "");
        EXPECT_EQ(form().Installation().MailFrom, "");
        EXPECT_FALSE(form().Enabled(TControl::btnZip));
        EXPECT_FALSE(form().Enabled(TControl::btnSend));
    }
};

TEST_F(StaleCheckTest, EditingTheDataFieldForgetsTheCheckUntilTheNextOne) {
    for (const char* typed : {"T:\\Schools\\Other", "   ", "T:\\Pelmark\\"}) {
        ASSERT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
        ExpectGoodCheckOfPelmark();
        form().UserEdited(TControl::edtData, typed);
        ExpectNothingChecked();
        EXPECT_TRUE(form().Enabled(TControl::btnCheck)) << typed;
    }
    // The website field is no part of the check.
    ASSERT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
    form().UserEdited(TControl::edtWeb, "https://elsewhere.example/");
    ExpectGoodCheckOfPelmark();

    // A check of the folder now named finds that folder's school.
    EXPECT_EQ(Check("T:\\Schools\\Other"), TCommandResult::crSucceeded);
    EXPECT_EQ(form().Installation().DetailsTitle, "Other School");
    EXPECT_EQ(form().Text(TControl::lblBU), "1 December 2026 at 08:00");
    EXPECT_TRUE(form().Enabled(TControl::btnZip));
    EXPECT_TRUE(form().Enabled(TControl::btnSend));
}

// After a failed check Send is not left usable with an empty school name:
// it waits, as Zip does, for a good check.
TEST_F(StaleCheckTest, AFailedCheckLeavesZipAndSendWaitingForAGoodOne) {
    ASSERT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
    ExpectGoodCheckOfPelmark();
    testing::RemoveHostTree(installation_.Drive.HostPath("Pelmark/CAT.DBF"));
    EXPECT_EQ(form().btnCheckClick(), TCommandResult::crFailed);
    ExpectNothingChecked();

    installation_.Write();
    view().Forget();
    ASSERT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
    ExpectGoodCheckOfPelmark();
}

// The second line of $Details.txt must begin with a date "yyyymmdd": a
// shorter stamp once showed a made-up first of this month and an invalid
// date a label of blanks, and either let Zip pack the files.
TEST_F(StaleCheckTest, AStampThatIsNoDateFailsTheCheckNamingTheFile) {
    for (const char* stamp : {"2007", "2007031", "20071315 09:00", "20070230 09:00", "2007O315 09:00", "        "}) {
        ASSERT_EQ(Check("T:\\Pelmark"), TCommandResult::crSucceeded);
        installation_.Drive.WriteFile("Pelmark/Backup/$Details.txt", std::string("School\r\n") + stamp + "\r\n");
        view().Forget();
        EXPECT_EQ(form().btnCheckClick(), TCommandResult::crFailed) << stamp;
        EXPECT_EQ(view().Texts(), std::vector<std::string>{"The backup date in file T:\\Pelmark\\Backup\\$Details.txt "
                                                           "is not a valid date (the second line must begin with "
                                                           "yyyymmdd)."})
            << stamp;
        EXPECT_EQ(view().Beeps, 1);
        ExpectNothingChecked();
        EXPECT_EQ(form().Text(TControl::edtData), "T:\\Pelmark") << "the field stays for a corrected backup";
        ExpectCursorAndStatusRestored();
        installation_.Write();
    }
}

}  // namespace
}  // namespace tavzip
