// Start of the main window and its button rules: the drive scan, the
// archive listing, the caption and UpdateButtons.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/file_system.h"
#include "support/app_fixtures.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using testing::TWindowHarness;

// The time defaults to 10:30 when only the date matters to a test.
TLocalDateTime At(int year, int month, int day, int hour = 10, int minute = 30) {
    return testing::LocalDateTime(year, month, day, hour, minute);
}

// Every test in this fixture, including the parameterised button cases, runs with LC_ALL set to
// "C" through POSIX setenv.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
};

TEST_F(MainWindowTest, StartFindsTheInstallationChecksItAndSetsTheCaption) {
    TSampleInstallation installation;
    TWindowHarness window(installation, At(2026, 12, 15));
    TfrmMain& form = *window.Form;
    // Before FormCreate the form shows its design values: the bare caption and the label text "f".
    EXPECT_EQ(form.Caption(), "TAV Zip");
    EXPECT_EQ(form.Text(TControl::lblVers), "f");
    form.FormCreate();

    // The tests' build carries the example addresses, and says so.
    ASSERT_TRUE(IsExampleBuild());
    EXPECT_EQ(form.Caption(), "TAV Zip  (1.3.3.0)  (example build)");
    EXPECT_EQ(window.View.Caption, "TAV Zip  (1.3.3.0)  (example build)");
    EXPECT_EQ(form.Installation().ExeFolder, "T:\\Program\\");
    // The edit shows the folder without a trailing backslash, while Installation stores it with
    // one.
    EXPECT_EQ(form.Text(TControl::edtData), "T:\\Pelmark");
    EXPECT_EQ(form.Installation().DataFolder, "T:\\Pelmark\\");
    EXPECT_EQ(form.Installation().BackupFolder, "T:\\Pelmark\\Backup\\");
    EXPECT_EQ(form.Text(TControl::lblBU), "14 December 2026 at 16:45");
    EXPECT_EQ(form.Text(TControl::lblVers), "6.2.0.14");
    EXPECT_EQ(form.Installation().DetailsTitle, "Harbour View School");
    EXPECT_EQ(form.Installation().MailHost, "mail.school.example");
    EXPECT_EQ(form.Installation().MailPort, 25);
    EXPECT_EQ(form.Installation().MailFrom, "library@school.example");
    EXPECT_FALSE(form.Installation().MailAuthenticate);
    // No message was shown, so the check at start found the sample installation complete.
    EXPECT_TRUE(window.View.Messages.empty());
    EXPECT_EQ(form.Text(TControl::edtWeb), "https://survey.example.com/upload?action=tavupload");

    EXPECT_TRUE(form.Enabled(TControl::btnCheck));
    EXPECT_FALSE(form.Enabled(TControl::btnZip));  // no SCIS ID yet
    // UserEdited upper-cases the ID in both the edit and ScisId, and the ID being non-empty then
    // enables Zip.
    form.UserEdited(TControl::edtID, "ab12");
    EXPECT_EQ(form.Text(TControl::edtID), "AB12");
    EXPECT_EQ(form.ScisId, "AB12");
    EXPECT_TRUE(form.Enabled(TControl::btnZip));
    for (TControl c : {TControl::btnSend, TControl::btnWeb, TControl::btnCopy}) EXPECT_FALSE(form.Enabled(c));
    EXPECT_TRUE(form.Enabled(TControl::btnClose));
    EXPECT_TRUE(form.Enabled(TControl::btnSFolder));
}

TEST_F(MainWindowTest, TheDriveScanPrefersPelmarkAndTakesFixedAndNetworkDrivesOnly) {
    const std::string d = testing::MakeHostTempFolder("drive-d");
    const std::string e = testing::MakeHostTempFolder("drive-e");
    const std::string f = testing::MakeHostTempFolder("drive-f");
    // Each drive is given as letter=kind:host path, separated by ";"; E is removable and F is a
    // network drive.
    TSampleInstallation installation("D=fixed:" + d + ";E=removable:" + e + ";F=network:" + f);
    TWindowHarness window(installation);
    TfrmMain& form = *window.Form;
    // Writes a backup $Details.txt under the folder and, when asked, PelUtil.exe; only a folder
    // with PelUtil.exe counts as an installation.
    auto install = [](const std::string& root, const std::string& name, bool withUtilities) {
        testing::WriteHostFile(root + "/" + name + "/Backup/$Details.txt", "x\r\n");
        if (withUtilities) testing::WriteHostFile(root + "/" + name + "/PelUtil.exe", "MZ");
    };
    install(d, "Pelmark", false);  // no PelUtil.exe: not an installation
    install(d, "Korvane", true);
    install(e, "Pelmark", true);   // removable: never tried
    // The sample's own T: drive holds a complete Pelmark, so it wins over the D: folder that lacks
    // PelUtil.exe.
    EXPECT_EQ(form.FindDataFolder("Pelmark"), "T:\\Pelmark");
    EXPECT_EQ(form.FindDataFolder("Korvane"), "D:\\Korvane");
    install(f, "Pelmark", true);
    installation.Drive.WriteFile("Pelmark/PelUtil.exe", "");
    // With T:\Pelmark removed, the complete Pelmark on removable E: is still skipped, and the
    // network drive F: is found instead.
    testing::RemoveHostTree(installation.Drive.HostPath("Pelmark"));
    EXPECT_EQ(form.FindDataFolder("Pelmark"), "F:\\Pelmark");
    // A name found on no eligible drive yields the empty string.
    EXPECT_EQ(form.FindDataFolder("Nothing"), "");

    // Start prefers any Pelmark to any Korvane (the check then finds the
    // F: installation incomplete).
    form.FormCreate();
    // D:\Korvane is complete, but Start takes F:\Pelmark; that folder holds only PelUtil.exe, so
    // the check reports the first missing database.
    EXPECT_EQ(window.View.Texts(), std::vector<std::string>{"Unable to locate file F:\\Pelmark\\CAT.DBF"});
    for (const std::string& folder : {d, e, f}) testing::RemoveHostTree(folder);
}

TEST_F(MainWindowTest, WithoutAnInstallationStartLeavesCheckAndZipDisabled) {
    TSampleInstallation installation;
    testing::RemoveHostTree(installation.Drive.HostPath("Pelmark"));
    // The archive listing does not depend on a data folder, so this archive is still found.
    installation.Drive.WriteFile("Program/TAV1-2612010101.ZIP", "x");
    TWindowHarness window(installation, At(2026, 12, 15));
    TfrmMain& form = *window.Form;
    form.FormCreate();
    EXPECT_EQ(form.Text(TControl::edtData), "");
    EXPECT_EQ(form.Installation().ArchiveList.Count(), 1u);
    for (TControl c : {TControl::btnCheck, TControl::btnZip, TControl::btnSend, TControl::btnWeb, TControl::btnCopy})
        EXPECT_FALSE(form.Enabled(c)) << ControlName(c);
    // The first edit re-evaluates the buttons; an archive of this year
    // enables Website and Copy (Send needs the mail settings).
    form.UserEdited(TControl::edtWeb, "https://survey.example.com/other");
    EXPECT_TRUE(form.Enabled(TControl::btnWeb));
    EXPECT_TRUE(form.Enabled(TControl::btnCopy));
    EXPECT_FALSE(form.Enabled(TControl::btnSend));
    // Editing the website starts no new search for a data folder.
    EXPECT_EQ(form.Installation().DataFolder, "");
    // Blanks count as text for Check.
    form.UserEdited(TControl::edtData, "   ");
    EXPECT_TRUE(form.Enabled(TControl::btnCheck));
}

TEST_F(MainWindowTest, ScanArchivesListsArchiveNamesOfTheProgramFolderOnly) {
    TSampleInstallation installation;
    // Listed names are TAV, optional digits, "-", ten digits of a date and time, then .ZIP in
    // either case.
    const char* listed[] = {"TAV12-2612151030.ZIP", "tav12-2601010000.zip", "TAV-2612151031.ZIP"};
    for (const char* name : listed) installation.Drive.WriteFile(std::string("Program/") + name, "z");
    // Names that are no archive, among them stamps of dates and times that
    // do not exist (month 13, 30 February, 24 o'clock), which would
    // otherwise be the newest and be mailed.
    for (const char* name : {"TAV12-26121510.ZIP", "notes.txt", "TAV12-2612151030.ZIP.bak", "Sub/TAV1-2612151030.ZIP",
                             "TAV6-2613999999.ZIP", "TAV6-2902301200.ZIP", "TAV6-2612152400.ZIP"})
        installation.Drive.WriteFile(std::string("Program/") + name, "z");
    // A folder named like an archive is not listed.
    installation.Drive.MakeFolder("Program/TAV9-2612151030.ZIP");
    TWindowHarness window(installation);
    TfrmMain& form = *window.Form;
    const std::string before = GetCurrentDir();
    form.Start(std::nullopt, false);  // the program folder found and scanned, without a check
    form.ScanArchives();
    // ScanArchives leaves the process's current directory as it found it.
    EXPECT_EQ(GetCurrentDir(), before);
    ASSERT_EQ(form.Installation().ArchiveList.Count(), 3u);
    // The order is case-insensitive by name: "-" sorts before "1", so TAV- comes first, and
    // tav12-2601 comes before TAV12-2612.
    EXPECT_EQ(form.Installation().ArchiveList[0], "T:\\Program\\TAV-2612151031.ZIP");
    EXPECT_EQ(form.Installation().ArchiveList[1], "T:\\Program\\tav12-2601010000.zip");
    EXPECT_EQ(form.Installation().ArchiveList[2], "T:\\Program\\TAV12-2612151030.ZIP");
    form.ScanArchives();  // scanning again adds nothing twice
    EXPECT_EQ(form.Installation().ArchiveList.Count(), 3u);
}

// UpdateButtons over the newest archive's name, the year and the settings.
struct ButtonsCase {
    // The harness clock is 2 January 2026, so the stamp's year decides whether the archive counts
    // as this year's.
    const char* Newest;  // file name of the only archive
    bool MailConfigured;
    bool Web, Send, Copy;
};

class UpdateButtonsTest : public MainWindowTest, public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(UpdateButtonsTest, WebSendAndCopyFollowTheNewestArchive) {
    const ButtonsCase& c = GetParam();
    TSampleInstallation installation;
    installation.Drive.WriteFile(std::string("Program/") + c.Newest, "z");
    // Overwrites the sample's settings file so that Send must stay off while Website and Copy
    // still follow the archive.
    if (!c.MailConfigured)
        installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("", 25, "a@b", 0));
    TWindowHarness window(installation, At(2026, 1, 2));
    TfrmMain& form = *window.Form;
    form.FormCreate();
    ASSERT_EQ(form.Installation().ArchiveList.Count(), 1u);
    EXPECT_EQ(form.Enabled(TControl::btnWeb), c.Web);
    EXPECT_EQ(form.Enabled(TControl::btnSend), c.Send);
    EXPECT_EQ(form.Enabled(TControl::btnCopy), c.Copy);
}

// A lower-case name is listed by ScanArchives, yet it enables nothing here; an archive with no
// digits after TAV behaves like a numbered one.
INSTANTIATE_TEST_SUITE_P(
    Archives, UpdateButtonsTest,
    ::testing::Values(ButtonsCase{"TAV12-2601011200.ZIP", true, true, true, true},
                      ButtonsCase{"TAV12-2601011200.ZIP", false, true, false, true},
                      ButtonsCase{"TAV12-2512311200.ZIP", true, false, false, false},   // last year
                      ButtonsCase{"tav12-2601011200.zip", true, false, false, false},  // lower case
                      ButtonsCase{"TAV-2601011200.ZIP", true, true, true, true}));

// The buttons follow the archive with the latest date and time in its name,
// not the one that sorts last: an archive of another SCIS ID, or one of last
// year, may sort after it.
TEST_F(MainWindowTest, TheButtonsFollowTheLatestArchiveNotTheLastInTheList) {
    TSampleInstallation installation;
    installation.Drive.WriteFile("Program/TAV1-2601020800.ZIP", "new");
    installation.Drive.WriteFile("Program/TAV9-2512311200.ZIP", "last year's, sorting last");
    TWindowHarness window(installation, At(2026, 1, 2));
    TfrmMain& form = *window.Form;
    form.FormCreate();
    // TAV9 sorts after TAV1, so it is last in the list, but its stamp 2512311200 is older than
    // 2601020800, so Newest picks TAV1.
    EXPECT_EQ(form.Installation().ArchiveList.Last(), "T:\\Program\\TAV9-2512311200.ZIP");  // the shown order stays
    EXPECT_EQ(form.Installation().ArchiveList.Newest(), "T:\\Program\\TAV1-2601020800.ZIP");
    EXPECT_TRUE(form.Enabled(TControl::btnWeb));
    EXPECT_TRUE(form.Enabled(TControl::btnSend));
    EXPECT_TRUE(form.Enabled(TControl::btnCopy));
}

TEST_F(MainWindowTest, TheNewYearDisablesLastYearsArchive) {
    TSampleInstallation installation;
    installation.Drive.WriteFile("Program/TAV12-2612311159.ZIP", "z");
    TWindowHarness window(installation, At(2026, 12, 31, 23, 59));
    TfrmMain& form = *window.Form;
    form.FormCreate();
    EXPECT_TRUE(form.Enabled(TControl::btnWeb));
    // Moving the clock alone changes nothing; an edit is needed to make the form evaluate its
    // buttons again.
    window.Now = At(2027, 1, 1, 0, 0);
    form.UserEdited(TControl::edtID, "12");
    EXPECT_FALSE(form.Enabled(TControl::btnWeb));
    EXPECT_FALSE(form.Enabled(TControl::btnSend));
    EXPECT_FALSE(form.Enabled(TControl::btnCopy));
}

TEST_F(MainWindowTest, TypingTheWebsiteChangesOnlyButtonStates) {
    TSampleInstallation installation;
    TWindowHarness window(installation, At(2026, 12, 15));
    TfrmMain& form = *window.Form;
    form.FormCreate();
    const std::string folder = form.Installation().DataFolder;
    form.UserEdited(TControl::edtWeb, "");
    EXPECT_EQ(form.Installation().DataFolder, folder);
    EXPECT_EQ(form.Text(TControl::lblBU), "14 December 2026 at 16:45");
    // Clearing the data folder empties both the backup-date and version labels and disables Check.
    form.UserEdited(TControl::edtData, "");
    EXPECT_EQ(form.Text(TControl::lblBU), "");
    EXPECT_EQ(form.Text(TControl::lblVers), "");
    EXPECT_FALSE(form.Enabled(TControl::btnCheck));
    EXPECT_FALSE(form.Enabled(TControl::btnZip));
}

TEST_F(MainWindowTest, CloseAndThousandsGrouping) {
    TSampleInstallation installation;
    TWindowHarness window(installation);
    bool closed = false;
    // btnCloseClick reports through the OnClose callback, so the test sees the close without any
    // window.
    window.Form->OnClose = [&] { closed = true; };
    window.Form->btnCloseClick();
    EXPECT_TRUE(closed);
    EXPECT_EQ(TfrmMain::GroupThousands(0), "0");
    EXPECT_EQ(TfrmMain::GroupThousands(999), "999");
    EXPECT_EQ(TfrmMain::GroupThousands(12345), "12,345");
    EXPECT_EQ(TfrmMain::GroupThousands(1200000), "1,200,000");
    // The sign stays outside the grouping: -1234 gives "-1,234", and 999 gets no comma.
    EXPECT_EQ(TfrmMain::GroupThousands(-1234), "-1,234");
}

}  // namespace
}  // namespace tavzip
