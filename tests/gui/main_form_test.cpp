// The main window on Qt's offscreen platform: its designed layout, and the
// commands driven the way a user drives them (typing into the fields,
// clicking the buttons, answering the message boxes and dialogs), against
// a library installation on a temporary drive.

#include "gui/main_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "app/main_form_design.h"
#include "gui/meter_widget.h"
#include "gui_test_support.h"
#include "support/app_fixtures.h"
#include "support/mail_peers.h"

namespace tavzip {
namespace {

using testing::TModalResponder;
using testing::TSampleInstallation;

TLocalDateTime At(int year, int month, int day, int hour, int minute) {
    return testing::LocalDateTime(year, month, day, hour, minute);
}

// A window over a sample installation on T:, its program in T:\Program\,
// its clock at 15 December 2026 10:30.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestApplication();
        setenv("LC_ALL", "C", 1);
    }

    std::unique_ptr<TMainForm> MakeForm(const TSampleInstallation& installation, TShell* shell = nullptr) {
        TMainFormSettings settings;
        settings.ExecutablePath = installation.ProgramPath;
        settings.Clock = [] { return At(2026, 12, 15, 10, 30); };
        settings.Shell = shell;
        return std::make_unique<TMainForm>(std::move(settings));
    }

    template <typename T = QWidget>
    static T* Child(QWidget& form, const char* name) {
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

QString TextOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    return {};
}

// Each control as the form's design has it (the design's numbers are
// pinned by main_form_design_test).
TEST_F(MainFormTest, ControlsSitWhereTheFormPutsThemWithCaptionsHintsAndFonts) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);  // before FormCreate: the designed state
    for (const TFormControl& row : TMainFormDesign::Controls) {
        SCOPED_TRACE(row.Name);
        QWidget* w = Child(*form, row.Name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), QPoint(row.Left, row.Top));
        if (!row.SizedByText()) {
            EXPECT_EQ(w->size(), QSize(row.Width, row.Height));
        } else {
            EXPECT_EQ(w->size(), w->sizeHint()) << "label sized to its text";
        }
        EXPECT_EQ(TextOf(w), QString::fromStdString(DesignedText(row)));
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(row.Tooltip()));
        EXPECT_EQ(w->property("hint").toString(), QString::fromLatin1(row.HiddenHint()));
        if (qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(w->font().bold(), row.Bold);
        }
        EXPECT_EQ(w->isEnabled(), row.Enabled) << "at start";
    }
    EXPECT_EQ(form->size(), QSize(TMainFormDesign::ClientWidth, TMainFormDesign::ClientHeight));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "single fixed border";
    EXPECT_EQ(form->pos(), QPoint(TMainFormDesign::Left, TMainFormDesign::Top));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), TMeterWidget::ColorOf(TMainFormDesign::Color, QPalette()))
        << "sky blue";
    EXPECT_EQ(form->font().family(), QString::fromLatin1(TMainFormDesign::FontName));
    EXPECT_EQ(form->font().pointSize(), TMainFormDesign::FontSize);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TAV Zip"));
    EXPECT_FALSE(form->btnSFolder->icon().isNull()) << "folder picture";
    for (TMeterWidget* meter : {form->AbMeter1, form->AbMeter2}) {
        EXPECT_EQ(meter->Meter().UsedColor(), TMainFormDesign::MeterUsedColor);
        EXPECT_EQ(meter->Meter().UnusedColor(), TMainFormDesign::MeterUnusedColor);
    }
}

TEST_F(MainFormTest, TabOrderRunsFromTheSciSIdToClose) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    QStringList order;
    QWidget* w = form->edtID;
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form->edtID && order.size() < 40);
    QStringList designed;
    for (const char* name : TabOrder()) designed << QString::fromLatin1(name);
    EXPECT_EQ(order, designed);
}

TEST_F(MainFormTest, TypingAnIdCheckingAndZippingShowTheirStatesInTheWindow) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TAV Zip  (1.3.3.0)"));
    EXPECT_EQ(form->edtData->text(), QStringLiteral("T:\\Pelmark"));
    EXPECT_EQ(form->lblBU->text(), QStringLiteral("14 December 2026 at 16:45"));
    EXPECT_EQ(form->lblBU->size(), form->lblBU->sizeHint());
    EXPECT_EQ(form->lblVers->text(), QStringLiteral("6.2.0.14"));
    EXPECT_TRUE(form->btnCheck->isEnabled());
    EXPECT_FALSE(form->btnZip->isEnabled());
    EXPECT_TRUE(responder.Boxes.empty());

    testing::TypeText(form->edtID, QStringLiteral("ab12"));
    EXPECT_EQ(form->edtID->text(), QStringLiteral("AB12")) << "the field upper-cases its input";
    EXPECT_EQ(form->Logic().ScisId, "AB12");
    EXPECT_TRUE(form->btnZip->isEnabled());
    EXPECT_FALSE(form->btnSend->isEnabled());

    // A check by the button: status text and hourglass while it runs.
    form->btnCheck->click();
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->lblBU->text(), QStringLiteral("14 December 2026 at 16:45"));

    // Sample what the window shows while the archive is written: the meters
    // let events through, so a zero-interval timer sees the running command.
    std::set<QString> statusSeen;
    int hourglassSeen = 0, meterSteps = 0;
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!form->StatusBarText().isEmpty()) statusSeen.insert(form->StatusBarText());
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++hourglassSeen;
        if (form->AbMeter1->Percent() > 0 || form->AbMeter2->Percent() > 0) ++meterSteps;
    });
    sampler.start();
    form->btnZip->click();
    sampler.stop();

    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("TAV Zip"));
    EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::NoIcon);
    EXPECT_EQ(responder.Boxes[0].Text,
              QStringLiteral("Archive T:\\Program\\TAVAB12-2612151030.ZIP created successfully."));
    EXPECT_TRUE(statusSeen.count(QStringLiteral("Compressing file T:\\Pelmark\\Backup\\$Details.txt")));
    EXPECT_TRUE(statusSeen.count(QStringLiteral("Compressing file T:\\Pelmark\\Backup\\COAUTH.DBF")));
    EXPECT_GT(hourglassSeen, 0);
    EXPECT_GT(meterSteps, 0);

    // Afterwards: cursor, status and meters restored, the archive listed.
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->AbMeter1->Percent(), 0);
    EXPECT_EQ(form->AbMeter2->Percent(), 0);
    EXPECT_TRUE(form->btnWeb->isEnabled());
    EXPECT_TRUE(form->btnCopy->isEnabled());
    EXPECT_TRUE(form->btnSend->isEnabled()) << "mail is configured";
    const std::string zip = testing::ReadHostFile(installation.Drive.HostPath("Program/TAVAB12-2612151030.ZIP"));
    EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
}

TEST_F(MainFormTest, AMissingFileIsReportedAndEmptiesTheDataField) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->edtID, QStringLiteral("7"));
    ASSERT_TRUE(form->btnZip->isEnabled());

    std::remove(installation.Drive.HostPath("Pelmark/COAUTH.DBF").c_str());
    form->btnCheck->click();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("Unable to locate file T:\\Pelmark\\COAUTH.DBF"));
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("TAV Zip"));
    EXPECT_EQ(form->edtData->text(), QString());
    EXPECT_EQ(form->lblBU->text(), QString());
    EXPECT_FALSE(form->btnCheck->isEnabled());
    EXPECT_FALSE(form->btnZip->isEnabled());
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Blanks typed into the data field enable Check again.
    testing::TypeText(form->edtData, QStringLiteral("  "));
    EXPECT_TRUE(form->btnCheck->isEnabled());
}

TEST_F(MainFormTest, UnconfiguredMailIsReportedWithAnEmptyLineBetweenTheSentences) {
    TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("", 25, "", 0));
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text,
              QStringLiteral("Send Mail has not been configured!\n\nTo enable sending mail, run Utilities and go to "
                             "Setup/Send Mail Setup."));
}

// A failed copy or zip whose cause is known shows it on the line below the
// command's message; without a cause the message stands alone.
TEST_F(MainFormTest, AFailureShowsItsCauseOnTheLineBelowTheMessage) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    TMainWindowView& view = *form;
    view.ShowFailure("Unable to copy file T:\\Program\\TAV1-2612150905.ZIP to T:\\Stick\\TAV1-2612150905.ZIP",
                     "No space left on device");
    view.ShowFailure("Unable to create archive T:\\Program\\TAV1-2612150905.ZIP", "");
    EXPECT_EQ(responder.Texts(),
              (std::vector<QString>{QStringLiteral("Unable to copy file T:\\Program\\TAV1-2612150905.ZIP to "
                                                   "T:\\Stick\\TAV1-2612150905.ZIP\nNo space left on device"),
                                    QStringLiteral("Unable to create archive T:\\Program\\TAV1-2612150905.ZIP")}));
    ASSERT_EQ(responder.Boxes.size(), 2u);
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("Error"));
}

TEST_F(MainFormTest, ClicksAndCloseDuringAnArchiveRunWaitForIt) {
    TSampleInstallation installation;
    // A catalogue large enough for the meters to step several times.
    std::string big;
    for (int i = 0; big.size() < 3'000'000; ++i) big += "record " + std::to_string(i * 7919 % 100003) + ";";
    installation.Drive.WriteFile("Pelmark/Backup/CAT.DBF", big);
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    form->show();
    testing::TypeText(form->edtID, QStringLiteral("X1"));

    int clicksDuringRun = 0;
    QTimer intruder;
    intruder.setInterval(0);
    QObject::connect(&intruder, &QTimer::timeout, [&] {
        if (!form->Logic().Busy() || clicksDuringRun > 0) return;
        ++clicksDuringRun;
        form->btnZip->click();    // a second archive run
        form->btnCheck->click();  // a check
        form->btnClose->click();  // and closing the window
        EXPECT_TRUE(form->isVisible()) << "close waits for the running command";
    });
    intruder.start();
    form->btnZip->click();
    intruder.stop();

    EXPECT_EQ(clicksDuringRun, 1);
    ASSERT_EQ(responder.Boxes.size(), 1u) << "only the first run reports";
    EXPECT_EQ(responder.Boxes[0].Text,
              QStringLiteral("Archive T:\\Program\\TAVX1-2612151030.ZIP created successfully."));
    EXPECT_FALSE(form->isVisible()) << "the held-back close happened after the run";
}

TEST_F(MainFormTest, TheFolderBrowserShowsSelectionsInTheStatusBarAndStartsAtTheLastFolder) {
    TSampleInstallation installation;
    installation.Write("Schools/Library");  // a second installation the drive scan does not find
    auto form = MakeForm(installation);
    std::vector<QString> statusWhileOpen;
    std::string startedAt;
    bool startExpanded = false;
    int opening = 0;
    TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        ASSERT_NE(tree, nullptr);
        auto* text = modal->findChild<QLabel*>(QStringLiteral("lblAdditionalText"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Folder Browser"));
        EXPECT_EQ(text->text(), QStringLiteral("Select folder containing Korvane data"));
        startedAt = TQtFolderBrowser::PathOf(tree->currentItem());
        startExpanded = true;
        for (QTreeWidgetItem* up = tree->currentItem() ? tree->currentItem()->parent() : nullptr; up; up = up->parent())
            startExpanded = startExpanded && up->isExpanded();
        if (++opening == 1) {
            for (const char* folder : {"T:\\Schools", "T:\\Schools\\Library\\Backup", "T:\\Schools\\Library"}) {
                tree->setCurrentItem(TQtFolderBrowser::ExpandTo(*tree, folder));
                statusWhileOpen.push_back(form->StatusBarText());
            }
            QMetaObject::invokeMethod(modal, "accept");
        } else {
            QMetaObject::invokeMethod(modal, "reject");
        }
    });
    form->FormCreate();
    ASSERT_EQ(form->edtData->text(), QStringLiteral("T:\\Pelmark"));

    form->btnSFolder->click();
    EXPECT_EQ(statusWhileOpen, std::vector<QString>({QStringLiteral("T:\\Schools"),
                                                     QStringLiteral("T:\\Schools\\Library\\Backup"),
                                                     QStringLiteral("T:\\Schools\\Library")}));
    EXPECT_EQ(form->edtData->text(), QStringLiteral("T:\\Schools\\Library"));
    EXPECT_EQ(form->Logic().DataFolder, "T:\\Schools\\Library\\");
    EXPECT_EQ(form->lblBU->text(), QStringLiteral("14 December 2026 at 16:45")) << "the check ran";

    // The next opening starts on the folder chosen last, expanded down to
    // it; cancelling clears the status text and changes nothing else.
    form->btnSFolder->click();
    EXPECT_EQ(opening, 2);
    EXPECT_EQ(startedAt, "T:\\Schools\\Library");
    EXPECT_TRUE(startExpanded);
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(form->edtData->text(), QStringLiteral("T:\\Schools\\Library"));
    EXPECT_TRUE(responder.Boxes.empty());
}

// The top level is the computer: every drive of the table in letter order,
// marked by kind, then the home folder; the kernel's folders never show.
TEST_F(MainFormTest, TheFolderBrowserListsTheDrivesInLetterOrderThenTheHomeFolder) {
    const std::string usb = testing::MakeHostTempFolder("usb");
    const std::string share = testing::MakeHostTempFolder("share");
    TSampleInstallation installation("E=removable:" + usb + ";D=network:" + share);
    installation.Drive.MakeFolder("home/ann/Documents");
    const char* savedHome = std::getenv("HOME");
    const std::string oldHome = savedHome ? savedHome : "";
    setenv("HOME", installation.Drive.HostPath("home/ann").c_str(), 1);
    auto form = MakeForm(installation);
    std::vector<QString> top;
    std::vector<QString> belowC;
    std::vector<QString> belowHome;
    TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        ASSERT_NE(tree, nullptr);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) top.push_back(tree->topLevelItem(i)->text(0));
        ASSERT_EQ(tree->topLevelItemCount(), 5);
        QTreeWidgetItem* c = tree->topLevelItem(0);
        EXPECT_EQ(c->childCount(), 0) << "folders are read when their entry opens";
        tree->expandItem(c);
        for (int i = 0; i < c->childCount(); ++i) belowC.push_back(c->child(i)->text(0));
        QTreeWidgetItem* home = tree->topLevelItem(4);
        tree->expandItem(home);
        for (int i = 0; i < home->childCount(); ++i) belowHome.push_back(home->child(i)->text(0));
        tree->setCurrentItem(home);
        EXPECT_EQ(form->StatusBarText(), QStringLiteral("T:\\home\\ann"));
        QMetaObject::invokeMethod(modal, "reject");
    });
    form->FormCreate();
    form->btnSFolder->click();
    if (savedHome) setenv("HOME", oldHome.c_str(), 1);
    else unsetenv("HOME");
    testing::RemoveHostTree(usb);
    testing::RemoveHostTree(share);

    EXPECT_EQ(top, std::vector<QString>({QStringLiteral("C: /"), QStringLiteral("D: (network) ") + QString::fromStdString(share),
                                         QStringLiteral("E: (removable) ") + QString::fromStdString(usb),
                                         QStringLiteral("T: ") + QString::fromStdString(installation.Drive.HostRoot()),
                                         QStringLiteral("T:\\home\\ann (home folder)")}));
    const std::set<QString> below(belowC.begin(), belowC.end());
    EXPECT_TRUE(below.count(QStringLiteral("usr"))) << "C: holds the host's folders";
    for (const char* pseudo : {"proc", "sys", "dev"}) EXPECT_EQ(below.count(QString::fromLatin1(pseudo)), 0u) << pseudo;
    EXPECT_EQ(belowHome, std::vector<QString>({QStringLiteral("Documents")}));
}

TEST_F(MainFormTest, CopyFilePicksTheFolderInTheBrowserAndKeepsItInTheStatusBar) {
    TSampleInstallation installation;
    installation.Drive.MakeFolder("Copies");
    auto form = MakeForm(installation);
    QString prompt;
    TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        prompt = modal->findChild<QLabel*>(QStringLiteral("lblAdditionalText"))->text();
        tree->setCurrentItem(TQtFolderBrowser::ExpandTo(*tree, "T:\\Copies"));
        QMetaObject::invokeMethod(modal, "accept");
    });
    form->FormCreate();
    testing::TypeText(form->edtID, QStringLiteral("C3"));
    form->btnZip->click();
    ASSERT_TRUE(form->btnCopy->isEnabled());
    responder.Boxes.clear();

    form->btnCopy->click();
    EXPECT_EQ(prompt, QStringLiteral("Select folder to copy zip file to"));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("File T:\\Program\\TAVC3-2612151030.ZIP copied successfully to "
                                                      "T:\\Copies\\TAVC3-2612151030.ZIP"));
    EXPECT_EQ(form->StatusBarText(), QStringLiteral("T:\\Copies"));
    EXPECT_EQ(testing::ReadHostFile(installation.Drive.HostPath("Copies/TAVC3-2612151030.ZIP")),
              testing::ReadHostFile(installation.Drive.HostPath("Program/TAVC3-2612151030.ZIP")));
}

// The demo's installation comes from the project's own script: the window
// must find it, read its settings and its utilities' version resource.
TEST_F(MainFormTest, TheSampleInstallationScriptMakesAnInstallationTheWindowAccepts) {
    testing::TTempDrive drive('D');
    std::string output;
    const std::string script = std::string(TAVZIP_TESTS_DIR) + "/../scripts/make_sample_installation.py";
    ASSERT_EQ(testing::RunCommand("/usr/bin/python3 " + testing::ShellQuote(script) + " " +
                                      testing::ShellQuote(drive.HostPath("Pelmark")) +
                                      " --port 2626 --title 'Bay School' --backup 20260301 --version 7.1.0.3",
                                  &output),
              0)
        << output;
    TMainFormSettings settings;
    settings.ExecutablePath = "D:\\TAVZip\\tavzip";
    settings.Clock = [] { return At(2026, 3, 2, 9, 0); };
    TMainForm form(std::move(settings));
    // The browser as a user meets it in the demo: D: is on the top level,
    // and D:\Copies is one expansion and one click away.
    QString driveEntry;
    TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* d = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !d; ++i)
            if (tree->topLevelItem(i)->text(0).startsWith(QStringLiteral("D: "))) d = tree->topLevelItem(i);
        ASSERT_NE(d, nullptr);
        driveEntry = d->text(0);
        tree->expandItem(d);  // step one
        QTreeWidgetItem* copies = nullptr;
        for (int i = 0; i < d->childCount() && !copies; ++i)
            if (d->child(i)->text(0) == QStringLiteral("Copies")) copies = d->child(i);
        ASSERT_NE(copies, nullptr);
        tree->setCurrentItem(copies);  // step two
        QMetaObject::invokeMethod(modal, "accept");
    });
    form.FormCreate();
    EXPECT_TRUE(responder.Boxes.empty());
    EXPECT_EQ(form.edtData->text(), QStringLiteral("D:\\Pelmark"));
    EXPECT_TRUE(form.lblBU->text().startsWith(QStringLiteral("1 March 2026 at "))) << form.lblBU->text().toStdString();
    EXPECT_EQ(form.lblVers->text(), QStringLiteral("7.1.0.3"));
    EXPECT_EQ(form.Logic().MailHost, "127.0.0.1");
    EXPECT_EQ(form.Logic().MailPort, 2626);
    EXPECT_FALSE(form.Logic().MailAuthenticate);
    EXPECT_EQ(form.Logic().DetailsTitle, "Bay School");

    drive.MakeFolder("TAVZip");
    testing::TypeText(form.edtID, QStringLiteral("12345"));
    form.btnZip->click();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("Archive D:\\TAVZip\\TAV12345-2603020900.ZIP created successfully."));
    // Info-ZIP's unzip tests the archive the window wrote.
    EXPECT_EQ(testing::RunCommand("unzip -tq " + testing::ShellQuote(drive.HostPath("TAVZip/TAV12345-2603020900.ZIP")),
                                  &output),
              0)
        << output;

    drive.MakeFolder("Copies");
    responder.Boxes.clear();
    form.btnCopy->click();
    EXPECT_EQ(driveEntry, QStringLiteral("D: ") + QString::fromStdString(drive.HostRoot()));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("File D:\\TAVZip\\TAV12345-2603020900.ZIP copied successfully to "
                                                      "D:\\Copies\\TAV12345-2603020900.ZIP"));
    EXPECT_EQ(form.StatusBarText(), QStringLiteral("D:\\Copies"));
}

TEST_F(MainFormTest, TheWebsiteButtonReportsShellErrorsInABoxCaptionedError) {
    TSampleInstallation installation;
    testing::TFakeShell shell;
    shell.Result = 2;
    auto form = MakeForm(installation, &shell);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->edtID, QStringLiteral("W9"));
    form->btnZip->click();
    ASSERT_TRUE(form->btnWeb->isEnabled());
    responder.Boxes.clear();

    form->btnWeb->click();
    ASSERT_EQ(shell.Opened.size(), 1u);
    EXPECT_EQ(shell.Opened[0], "https://survey.example.com/upload?action=tavupload");
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("Error"));
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("Error: File not found"));
    EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::NoIcon);
}

// Mail through the authentication dialog to Debian's aiosmtpd.
TEST_F(MainFormTest, SendAsksForALoginThroughTheDialogAndMailsTheNewestArchive) {
    testing::TAiosmtpdServer server("librarian", "s3cret");
    if (!server.Started()) GTEST_SKIP() << "aiosmtpd is not available";
    TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                 TSampleInstallation::Settings("127.0.0.1", server.Port(), "library@school.example", 1));
    auto form = MakeForm(installation);
    bool cancelFirst = true;
    TModalResponder responder([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Mail Authentication"));
        auto* user = modal->findChild<QLineEdit*>(QStringLiteral("ledUser"));
        auto* password = modal->findChild<QLineEdit*>(QStringLiteral("ledPassw"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("btnOK"));
        EXPECT_EQ(modal->focusWidget(), user);
        EXPECT_FALSE(ok->isEnabled());
        if (cancelFirst) {
            testing::PressKey(modal, Qt::Key_Escape);
            return;
        }
        testing::TypeText(user, QStringLiteral("librarian"));
        EXPECT_FALSE(ok->isEnabled());
        testing::TypeText(password, QStringLiteral("s3cret"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    form->FormCreate();
    testing::TypeText(form->edtID, QStringLiteral("M5"));
    form->btnZip->click();
    ASSERT_TRUE(form->btnSend->isEnabled());
    responder.Boxes.clear();

    form->btnSend->click();  // cancelled: nothing sent, nothing shown
    EXPECT_EQ(responder.ModalTitles.size(), 1u);
    EXPECT_TRUE(responder.Boxes.empty());
    EXPECT_EQ(server.ReceivedCount(), 0);
    EXPECT_EQ(form->StatusBarText(), QString());

    cancelFirst = false;
    form->btnSend->click();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("Email has been sent!"));
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(server.ReceivedCount(), 1);
    const testing::TReceivedMail mail = server.Received(1);
    EXPECT_EQ(mail.Field("header Subject"), "TAV Data from Harbour View School");
    EXPECT_EQ(mail.Attachment,
              testing::ReadHostFile(installation.Drive.HostPath("Program/TAVM5-2612151030.ZIP")));
}

// While the window waits on a silent server it stays alive: timers run,
// and closing it asks whether to stop the send. Yes drops the connection at
// once, says so and closes the window; No lets the send go on (here to the
// read limit) and keeps the window.
TEST_F(MainFormTest, ClosingTheWindowWhileItSendsAsksWhetherToStop) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "go on");
        bool closedByClient = false;
        testing::TScriptServer server([&](testing::TScriptPeer& peer) {
            peer.ReadToEnd();
            closedByClient = peer.Eof();
        });
        TSampleInstallation installation;
        installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", server.Port(),
                                                                                          "library@school.example", 0));
        auto form = MakeForm(installation);
        TModalResponder responder;
        responder.AnswerYes = stop;
        form->FormCreate();
        form->show();
        testing::TypeText(form->edtID, QStringLiteral("M5"));
        form->btnZip->click();
        ASSERT_TRUE(form->btnSend->isEnabled());
        responder.Boxes.clear();
        form->Logic().SMTP().ReadTimeout = 1500;

        QString statusWhileWaiting;
        QTimer::singleShot(400, form.get(), [&] {
            statusWhileWaiting = form->StatusBarText();
            form->close();
        });
        form->btnSend->click();
        server.Finish();
        EXPECT_EQ(statusWhileWaiting, QStringLiteral("Please wait."));
        ASSERT_EQ(responder.Boxes.size(), 2u);
        EXPECT_EQ(responder.Boxes[0].Text,
                  QStringLiteral("The archive is still being sent.\n\nStop sending it? Nothing is delivered then."));
        EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::Question);
        EXPECT_EQ(responder.Boxes[1].Text,
                  stop ? QStringLiteral("Sending was stopped.")
                       : QStringLiteral("Unable to send email. ERROR: Read timed out. (127.0.0.1 port %1)")
                             .arg(server.Port()));
        EXPECT_EQ(form->isVisible(), !stop);
        EXPECT_TRUE(closedByClient);
        EXPECT_EQ(form->StatusBarText(), QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The window's send beside the command line's on the same message, for the
// record: TAVZIP_SEND_TIMING_MB names the archive's size in MiB. Reports the
// times and never fails on them (skipped without the variable).
TEST_F(MainFormTest, SendTimingBesideTheCommandLine) {
    const std::string megabytes = testing::TSendTiming::MegabytesAsked();
    if (megabytes.empty()) GTEST_SKIP() << "TAVZIP_SEND_TIMING_MB is not set";
    testing::TAiosmtpdServer server;
    if (!server.Started()) GTEST_SKIP() << "aiosmtpd is not available";
    TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", server.Port(),
                                                                                      "library@school.example", 0));
    testing::TSendTiming::WriteArchive(installation, megabytes);
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    form->show();
    testing::TWindowHarness console(installation, At(2026, 12, 15, 10, 30));
    console.Form->FormCreate();
    testing::TSendTiming::Run(megabytes, [&] { form->btnSend->click(); }, [&] { console.Form->btnSendClick(); });
    EXPECT_EQ(server.ReceivedCount(), 10);
}

}  // namespace
}  // namespace tavzip
