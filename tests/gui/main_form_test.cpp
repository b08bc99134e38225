// The main window on Qt's offscreen platform: its designed layout, and the
// commands driven the way a user drives them (typing into the fields,
// clicking the buttons, answering the message boxes and dialogs), against
// a library installation on a temporary drive.

#include "gui/main_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QTest>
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
#include "platform/secret_store.h"
#include "gui_test_support.h"
#include "support/app_fixtures.h"
#include "support/mail_peers.h"

namespace tavzip {
namespace {

using testing::TModalResponder;
using testing::TSampleInstallation;

// Wraps testing::LocalDateTime so tests can state a fixed local moment in one call; it feeds the
// form's injected clock.
TLocalDateTime At(int year, int month, int day, int hour, int minute) {
    return testing::LocalDateTime(year, month, day, hour, minute);
}

// A window over a sample installation on T:, its program in T:\Program\,
// its clock at 15 December 2026 10:30.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestApplication();
        // Set for every test, before any form exists, so whatever the code under test reads from
        // the locale environment is the same on every machine.
        setenv("LC_ALL", "C", 1);
    }

    // Builds the form over the installation's program path, with a clock that returns the same
    // minute on every call; the shell is passed through as given, and tests of the website button
    // pass a fake one.
    std::unique_ptr<TMainForm> MakeForm(const TSampleInstallation& installation, TShell* shell = nullptr) {
        TMainFormSettings settings;
        settings.ExecutablePath = installation.ProgramPath;
        // Because the clock never moves, the digits after the dash in every expected archive name
        // follow this moment as two-digit year, month, day, hour and minute.
        settings.Clock = [] { return At(2026, 12, 15, 10, 30); };
        settings.Shell = shell;
        return std::make_unique<TMainForm>(std::move(settings));
    }

    // Finds a named descendant of the form. EXPECT_NE records a miss but still returns null, so
    // callers that go on to use the widget must assert on it themselves, as the layout test does.
    template <typename T = QWidget>
    static T* Child(QWidget& form, const char* name) {
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

// Returns the caption of a label, line edit or push button; any other widget gives an empty
// string, so for such controls the layout test expects an empty designed text.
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
        // Labels the design sizes by their text are compared with their own size hint rather than
        // with the design's fixed width and height.
        if (!row.SizedByText()) {
            EXPECT_EQ(w->size(), QSize(row.Width, row.Height));
        } else {
            EXPECT_EQ(w->size(), w->sizeHint()) << "label sized to its text";
        }
        // A field's label shows its keyboard letter underlined: its caption
        // is the designed one with "&" before that letter.
        QString shown = TextOf(w);
        // The & is removed only from labels that have a buddy; a literal & in any other caption is
        // compared as it stands. QString::remove drops every & in the text, not just the first.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) shown.remove(QLatin1Char('&'));
        EXPECT_EQ(shown, QString::fromStdString(DesignedText(row)));
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(row.Tooltip()));
        // The hidden hint is kept as a dynamic property named hint on the widget, not as visible
        // text.
        EXPECT_EQ(w->property("hint").toString(), QString::fromLatin1(row.HiddenHint()));
        if (qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(w->font().bold(), row.Bold);
        }
        // Compared before FormCreate runs, so this checks the enabled state the design gives, not
        // the state after start-up.
        EXPECT_EQ(w->isEnabled(), row.Enabled) << "at start";
    }
    EXPECT_EQ(form->size(), QSize(TMainFormDesign::ClientWidth, TMainFormDesign::ClientHeight));
    // A fixed size and no maximise button stand in for a window with a single fixed border.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "single fixed border";
    EXPECT_EQ(form->pos(), QPoint(TMainFormDesign::Left, TMainFormDesign::Top));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowSystemMenuHint);
    // ColorOf turns the design's colour value into a QColor using a default palette, and the
    // form's window role must hold that colour.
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
    // Created before FormCreate so that any message box raised at start-up is recorded and
    // answered; here none may appear.
    TModalResponder responder;
    form->FormCreate();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TAV Zip  (1.3.3.0)  (example build)"));
    EXPECT_EQ(form->edtData->text(), QStringLiteral("T:\\Pelmark"));
    EXPECT_EQ(form->lblBU->text(), QStringLiteral("14 December 2026 at 16:45"));
    EXPECT_EQ(form->lblBU->size(), form->lblBU->sizeHint());
    EXPECT_EQ(form->lblVers->text(), QStringLiteral("6.2.0.14"));
    EXPECT_TRUE(form->btnCheck->isEnabled());
    EXPECT_FALSE(form->btnZip->isEnabled());
    EXPECT_TRUE(responder.Boxes.empty());

    testing::TypeText(form->edtID, QStringLiteral("ab12"));
    // The field turns lower case into upper case as it is typed, and the logic receives the
    // upper-case ID. A non-empty ID enables Zip; Send stays disabled until an archive exists.
    EXPECT_EQ(form->edtID->text(), QStringLiteral("AB12")) << "the field upper-cases its input";
    EXPECT_EQ(form->Logic().ScisId, "AB12");
    EXPECT_TRUE(form->btnZip->isEnabled());
    EXPECT_FALSE(form->btnSend->isEnabled());

    // A check by the button: status text and hourglass while it runs.
    form->btnCheck->click();
    // A check runs inside the click, so by the time it returns the status text is empty again and
    // no override cursor is left set.
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->lblBU->text(), QStringLiteral("14 December 2026 at 16:45"));

    // Sample what the window shows while the archive is written: the meters
    // let events through, so a zero-interval timer sees the running command.
    std::set<QString> statusSeen;
    int hourglassSeen = 0, meterSteps = 0;
    // A zero-interval timer fires only when the event loop runs, and the meters let events through
    // while the archive is written, so each sample sees the command mid-run.
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!form->StatusBarText().isEmpty()) statusSeen.insert(form->StatusBarText());
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++hourglassSeen;
        // Counts samples in which either meter has left zero, proving progress was shown and not
        // only the final state.
        if (form->AbMeter1->Percent() > 0 || form->AbMeter2->Percent() > 0) ++meterSteps;
    });
    sampler.start();
    // Returns only after the run and its success box, which the responder answers from inside the
    // box's own modal loop.
    form->btnZip->click();
    sampler.stop();

    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("TAV Zip"));
    EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::NoIcon);
    EXPECT_EQ(responder.Boxes[0].Text,
              QStringLiteral("Archive T:\\Program\\TAVAB12-2612151030.ZIP created successfully."));
    // The status bar names each file by its full path while it is compressed.
    EXPECT_TRUE(statusSeen.count(QStringLiteral("Compressing file T:\\Pelmark\\Backup\\$Details.txt")));
    EXPECT_TRUE(statusSeen.count(QStringLiteral("Compressing file T:\\Pelmark\\Backup\\COAUTH.DBF")));
    EXPECT_GT(hourglassSeen, 0);
    EXPECT_GT(meterSteps, 0);

    // Afterwards: cursor, status and meters restored, the archive listed.
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Both meters are back at zero once the run is over.
    EXPECT_EQ(form->AbMeter1->Percent(), 0);
    EXPECT_EQ(form->AbMeter2->Percent(), 0);
    EXPECT_TRUE(form->btnWeb->isEnabled());
    EXPECT_TRUE(form->btnCopy->isEnabled());
    EXPECT_TRUE(form->btnSend->isEnabled()) << "mail is configured";
    const std::string zip = testing::ReadHostFile(installation.Drive.HostPath("Program/TAVAB12-2612151030.ZIP"));
    // A zip archive starts with the local file header signature, so these four bytes show a real
    // archive was written to the program folder.
    EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
}

TEST_F(MainFormTest, AMissingFileIsReportedAndEmptiesTheDataField) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->edtID, QStringLiteral("7"));
    ASSERT_TRUE(form->btnZip->isEnabled());

    // Deleting one of the files the check requires makes the check report it by its drive path.
    std::remove(installation.Drive.HostPath("Pelmark/COAUTH.DBF").c_str());
    form->btnCheck->click();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("Unable to locate file T:\\Pelmark\\COAUTH.DBF"));
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("TAV Zip"));
    // A failed check empties the data field and the backup date, and disables both Check and Zip.
    EXPECT_EQ(form->edtData->text(), QString());
    EXPECT_EQ(form->lblBU->text(), QString());
    EXPECT_FALSE(form->btnCheck->isEnabled());
    EXPECT_FALSE(form->btnZip->isEnabled());
    EXPECT_EQ(form->StatusBarText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Blanks typed into the data field enable Check again.
    testing::TypeText(form->edtData, QStringLiteral("  "));
    // Two blanks count as text: any non-empty data field enables Check again.
    EXPECT_TRUE(form->btnCheck->isEnabled());
}

TEST_F(MainFormTest, UnconfiguredMailIsReportedWithAnEmptyLineBetweenTheSentences) {
    TSampleInstallation installation;
    // An empty mail host in the settings makes FormCreate report mail as unconfigured, with a
    // blank line between the two sentences.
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
    // Called through the view interface, as the logic would call it: a non-empty cause is joined
    // to the message with one newline, an empty cause leaves the message alone, and the box is
    // titled Error.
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
    // Builds about three megabytes of records with scattered numbers, for example 1 gives 7919 and
    // 13 gives 102947 mod 100003 = 2944, so the catalogue takes long enough to compress for the
    // timer to catch the run.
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
        // Acts once only, and only while the logic reports a command in progress.
        if (!form->Logic().Busy() || clicksDuringRun > 0) return;
        ++clicksDuringRun;
        // A second zip, a check and a close, all clicked while the first archive is still being
        // written.
        form->btnZip->click();    // a second archive run
        form->btnCheck->click();  // a check
        form->btnClose->click();  // and closing the window
        // The close is held back, so the window must still be visible at this point.
        EXPECT_TRUE(form->isVisible()) << "close waits for the running command";
    });
    intruder.start();
    form->btnZip->click();
    intruder.stop();

    EXPECT_EQ(clicksDuringRun, 1);
    // One box only: the second zip and the check clicked during the run produced nothing.
    ASSERT_EQ(responder.Boxes.size(), 1u) << "only the first run reports";
    EXPECT_EQ(responder.Boxes[0].Text,
              QStringLiteral("Archive T:\\Program\\TAVX1-2612151030.ZIP created successfully."));
    // The held-back close takes effect once the run finishes, so the window ends hidden.
    EXPECT_FALSE(form->isVisible()) << "the held-back close happened after the run";
}

TEST_F(MainFormTest, TheFolderBrowserShowsSelectionsInTheStatusBarAndStartsAtTheLastFolder) {
    TSampleInstallation installation;
    // A second installation under Schools; the test reaches it only through the folder browser.
    installation.Write("Schools/Library");  // a second installation the drive scan does not find
    auto form = MakeForm(installation);
    std::vector<QString> statusWhileOpen;
    std::string startedAt;
    bool startExpanded = false;
    int opening = 0;
    // Runs each time the browser opens: it records the path of the current item and whether every
    // ancestor of that item is expanded.
    TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        ASSERT_NE(tree, nullptr);
        auto* text = modal->findChild<QLabel*>(QStringLiteral("lblAdditionalText"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Folder Browser"));
        EXPECT_EQ(text->text(), QStringLiteral("Select folder containing Korvane data"));
        startedAt = TQtFolderBrowser::PathOf(tree->currentItem());
        startExpanded = true;
        // startExpanded stays true only if each parent up to the top level is expanded.
        for (QTreeWidgetItem* up = tree->currentItem() ? tree->currentItem()->parent() : nullptr; up; up = up->parent())
            startExpanded = startExpanded && up->isExpanded();
        // On the first opening the selection moves through three folders, the status bar is
        // sampled after each move, and the browser is accepted on the last one; the second opening
        // is cancelled.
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
    // The logic keeps the data folder with a trailing backslash, while the field shows it without
    // one.
    EXPECT_EQ(form->Logic().Installation().DataFolder, "T:\\Schools\\Library\\");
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
    // The extra drive table maps the two host folders to E as removable and D as network, in
    // letter=kind:path form separated by semicolons.
    TSampleInstallation installation("E=removable:" + usb + ";D=network:" + share);
    installation.Drive.MakeFolder("home/ann/Documents");
    const char* savedHome = std::getenv("HOME");
    const std::string oldHome = savedHome ? savedHome : "";
    // HOME is pointed at a folder on T:, so the browser's home entry shows as a T: path; the old
    // value is restored after the browser closes.
    setenv("HOME", installation.Drive.HostPath("home/ann").c_str(), 1);
    auto form = MakeForm(installation);
    std::vector<QString> top;
    std::vector<QString> belowC;
    std::vector<QString> belowHome;
    TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        ASSERT_NE(tree, nullptr);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) top.push_back(tree->topLevelItem(i)->text(0));
        // Five entries: drives C, D, E and T in letter order, then the home folder.
        ASSERT_EQ(tree->topLevelItemCount(), 5);
        QTreeWidgetItem* c = tree->topLevelItem(0);
        // An entry has no children until it is expanded, when its folder is read.
        EXPECT_EQ(c->childCount(), 0) << "folders are read when their entry opens";
        tree->expandItem(c);
        for (int i = 0; i < c->childCount(); ++i) belowC.push_back(c->child(i)->text(0));
        QTreeWidgetItem* home = tree->topLevelItem(4);
        tree->expandItem(home);
        for (int i = 0; i < home->childCount(); ++i) belowHome.push_back(home->child(i)->text(0));
        tree->setCurrentItem(home);
        // Selecting an entry shows its drive path in the status bar.
        EXPECT_EQ(form->StatusBarText(), QStringLiteral("T:\\home\\ann"));
        QMetaObject::invokeMethod(modal, "reject");
    });
    form->FormCreate();
    form->btnSFolder->click();
    if (savedHome) setenv("HOME", oldHome.c_str(), 1);
    else unsetenv("HOME");
    // The host folders are removed only after the browser has closed, since its entries point at
    // them.
    testing::RemoveHostTree(usb);
    testing::RemoveHostTree(share);

    // C shows the host root, D and E show their kind and host path, T shows the temporary drive's
    // host root, and the home entry shows its drive path marked as the home folder.
    EXPECT_EQ(top, std::vector<QString>({QStringLiteral("C: /"), QStringLiteral("D: (network) ") + QString::fromStdString(share),
                                         QStringLiteral("E: (removable) ") + QString::fromStdString(usb),
                                         QStringLiteral("T: ") + QString::fromStdString(installation.Drive.HostRoot()),
                                         QStringLiteral("T:\\home\\ann (home folder)")}));
    const std::set<QString> below(belowC.begin(), belowC.end());
    EXPECT_TRUE(below.count(QStringLiteral("usr"))) << "C: holds the host's folders";
    // Kernel folders such as proc, sys and dev must not appear under C.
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
    // Clears the zip's success box so that only the copy's result is counted below.
    responder.Boxes.clear();

    form->btnCopy->click();
    EXPECT_EQ(prompt, QStringLiteral("Select folder to copy zip file to"));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("File T:\\Program\\TAVC3-2612151030.ZIP copied successfully to "
                                                      "T:\\Copies\\TAVC3-2612151030.ZIP"));
    // After a copy the status bar keeps showing the folder chosen in the browser.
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
    // Runs the project's script with python3 to build an installation on the D: drive, with a mail
    // port, a details title, a backup date and a utilities version; any output is printed if the
    // script fails.
    ASSERT_EQ(testing::RunCommand("/usr/bin/python3 " + testing::ShellQuote(script) + " " +
                                      testing::ShellQuote(drive.HostPath("Pelmark")) +
                                      " --port 2626 --title 'Bay School' --backup 20260301 --version 7.1.0.3",
                                  &output),
              0)
        << output;
    TMainFormSettings settings;
    // The archive is written beside the program, so D:\TAVZip must exist before Zip is clicked.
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
    // Only the date is pinned; the time of day is not fixed by the script's backup argument.
    EXPECT_TRUE(form.lblBU->text().startsWith(QStringLiteral("1 March 2026 at "))) << form.lblBU->text().toStdString();
    EXPECT_EQ(form.lblVers->text(), QStringLiteral("7.1.0.3"));
    EXPECT_EQ(form.Logic().Installation().MailHost, "127.0.0.1");
    EXPECT_EQ(form.Logic().Installation().MailPort, 2626);
    EXPECT_FALSE(form.Logic().Installation().MailAuthenticate);
    EXPECT_EQ(form.Logic().Installation().DetailsTitle, "Bay School");

    // Made only now, just before zipping, since the archive is written into the program's folder.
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
    // The drive's top-level entry shows the letter followed by the temporary drive's host root.
    EXPECT_EQ(driveEntry, QStringLiteral("D: ") + QString::fromStdString(drive.HostRoot()));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("File D:\\TAVZip\\TAV12345-2603020900.ZIP copied successfully to "
                                                      "D:\\Copies\\TAV12345-2603020900.ZIP"));
    EXPECT_EQ(form.StatusBarText(), QStringLiteral("D:\\Copies"));
}

TEST_F(MainFormTest, TheWebsiteButtonReportsShellErrorsInABoxCaptionedError) {
    TSampleInstallation installation;
    testing::TFakeShell shell;
    // The fake shell reports result 2, which the window shows as File not found in a box titled
    // Error.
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
    // The website address is opened exactly once through the shell.
    EXPECT_EQ(shell.Opened[0], "https://survey.example.com/upload?action=tavupload");
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Title, QStringLiteral("Error"));
    EXPECT_EQ(responder.Boxes[0].Text, QStringLiteral("Error: File not found"));
    EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::NoIcon);
}

// Mail through the authentication dialog to Debian's aiosmtpd.
TEST_F(MainFormTest, SendAsksForALoginThroughTheDialogAndMailsTheNewestArchive) {
    testing::TAiosmtpdServer server("librarian", "s3cret");
    // The test is skipped rather than failed when the local mail server cannot start.
    if (!server.Started()) GTEST_SKIP() << "aiosmtpd is not available";
    TSampleInstallation installation;
    // The last settings argument is 1 here, and the authentication dialog appears; the tests that
    // pass 0 never see it.
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                 TSampleInstallation::Settings("127.0.0.1", server.Port(), "library@school.example", 1));
    auto form = MakeForm(installation);
    // The first send is cancelled from the dialog with Escape, and the second logs in.
    bool cancelFirst = true;
    TModalResponder responder([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Mail Authentication"));
        auto* user = modal->findChild<QLineEdit*>(QStringLiteral("ledUser"));
        auto* password = modal->findChild<QLineEdit*>(QStringLiteral("ledPassw"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("btnOK"));
        EXPECT_EQ(modal->focusWidget(), user);
        // The dialog opens with focus in the user-name field and OK disabled, as in the dialog's
        // own tests.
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
    // The dialog counts as one modal window; a cancelled login shows no box and sends nothing.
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
    // The subject comes from the installation's details title.
    EXPECT_EQ(mail.Field("header Subject"), "TAV Data from Harbour View School");
    // The attachment must be the exact bytes of the archive just written.
    EXPECT_EQ(mail.Attachment,
              testing::ReadHostFile(installation.Drive.HostPath("Program/TAVM5-2612151030.ZIP")));
}

// While the window waits on a silent server it stays alive: timers run,
// and closing it asks whether to stop the send. Yes drops the connection at
// once, says so and closes the window; No lets the send go on (here to the
// read limit) and keeps the window.
TEST_F(MainFormTest, ClosingTheWindowWhileItSendsAsksWhetherToStop) {
    // Runs once answering Yes to the stop question and once answering No.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "go on");
        bool closedByClient = false;
        testing::TScriptServer server([&](testing::TScriptPeer& peer) {
            // The peer never answers; it reads until the client closes, and Eof tells whether the
            // client dropped the connection.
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
        // A 1500 ms read limit lets the No case end on a read timeout soon after the close, which
        // comes at 400 ms.
        form->Logic().SMTP().ReadTimeout = 1500;

        QString statusWhileWaiting;
        // Fires while the send waits on the silent server, which shows the wait keeps the event
        // loop running.
        QTimer::singleShot(400, form.get(), [&] {
            statusWhileWaiting = form->StatusBarText();
            form->close();
        });
        form->btnSend->click();
        server.Finish();
        EXPECT_EQ(statusWhileWaiting, QStringLiteral("Please wait."));
        // Two boxes: the stop question, then either the stopped message or the timeout error with
        // the host and port.
        ASSERT_EQ(responder.Boxes.size(), 2u);
        EXPECT_EQ(responder.Boxes[0].Text,
                  QStringLiteral("The archive is still being sent.\n\nStop sending it? Nothing is delivered then."));
        EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::Question);
        EXPECT_EQ(responder.Boxes[1].Text,
                  stop ? QStringLiteral("Sending was stopped.")
                       : QStringLiteral("Unable to send email. ERROR: Read timed out. (127.0.0.1 port %1)")
                             .arg(server.Port()));
        EXPECT_EQ(form->isVisible(), !stop);
        // In both cases the connection ends from the client's side: at once on Yes, after the
        // timeout on No.
        EXPECT_TRUE(closedByClient);
        EXPECT_EQ(form->StatusBarText(), QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Alt and a field label's letter puts the focus into that field, from
// wherever it was; the buttons' letters still press their buttons.
TEST_F(MainFormTest, KeyboardLettersOfTheLabelsReachTheirFields) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    form->show();
    // Alt shortcuts scoped to a window fire only in the active window, so the form is made active
    // first.
    QApplication::setActiveWindow(form.get());
    const struct {
        Qt::Key Letter;
        QLineEdit* Field;
        const char* Label;
    } cases[] = {
        {Qt::Key_I, form->edtID, "Label5"},
        {Qt::Key_B, form->edtWeb, "Label6"},
        {Qt::Key_D, form->edtData, "Label7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Focus starts on Close each time, so every letter is shown to reach its field from
        // elsewhere.
        form->btnClose->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), form->btnClose);
        QTest::keyClick(form->btnClose, c.Letter, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.Field);
        // The label's buddy is the field the letter led to.
        EXPECT_EQ(Child<QLabel>(*form, c.Label)->buddy(), c.Field);
    }
    // A button's letter is not taken by a label: Alt+Z still zips.
    testing::TypeText(form->edtID, QStringLiteral("K9"));
    ASSERT_TRUE(form->btnZip->isEnabled());
    responder.Boxes.clear();
    QTest::keyClick(form->edtID, Qt::Key_Z, Qt::AltModifier);
    // The button shows itself pressed for a moment before it clicks.
    for (int i = 0; i < 200 && responder.Boxes.empty(); ++i) QTest::qWait(10);
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_TRUE(responder.Boxes[0].Text.contains(QStringLiteral("TAVK9-")));
}

// What a screen reader finds, control by control, as one line each: role,
// name and value. Written to TAVZIP_ACCESSIBILITY_DUMP when that names a
// file.
QString AccessibilityDump(QWidget& window) {
    // Walks only the window's direct accessible children and skips null or invisible ones. Each
    // line holds role, name and value, then min..max if the child has a value interface, and then
    // one labelled-by entry for each label relation.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    QString dump;
    for (int i = 0; root && i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || child->state().invisible) continue;
        QString line = QString::fromLatin1(roles.valueToKey(child->role())) + QLatin1Char('|') +
                       child->text(QAccessible::Name) + QLatin1Char('|') + child->text(QAccessible::Value);
        if (QAccessibleValueInterface* value = child->valueInterface())
            line += QStringLiteral("|%1..%2").arg(value->minimumValue().toInt()).arg(value->maximumValue().toInt());
        for (const auto& [labelled, relation] : child->relations(QAccessible::Label))
            line += QStringLiteral("|labelled by ") + labelled->text(QAccessible::Name);
        dump += line + QLatin1Char('\n');
    }
    return dump;
}

TEST_F(MainFormTest, AScreenReaderFindsEveryControlNamedWithItsRoleAndValue) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    form->show();
    // Sets the meters to 40 and 75, so the dump shows them as 40% and 75% with a range of 0..100.
    form->MeterChanged(TMeter::AbMeter1, 40);
    form->MeterChanged(TMeter::AbMeter2, 75);
    const QString dump = AccessibilityDump(*form);
    if (const char* file = std::getenv("TAVZIP_ACCESSIBILITY_DUMP")) {
        // The dump is written only when the variable names a file; if the file cannot be opened,
        // it is silently skipped.
        if (FILE* out = std::fopen(file, "w")) {
            std::fputs(dump.toUtf8().constData(), out);
            std::fclose(out);
        }
    }
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected = {
        QStringLiteral("StaticText|This program compresses the files $Details.txt, CAT.DBF and COAUTH.DBF to an "
                       "archive file for use in the Tavora Survey. |"),
        QStringLiteral("StaticText|The Send button may then be used to send the archive file in an email to Korvane "
                       "Support or the Website button can be used to upload the results.|"),
        QStringLiteral("StaticText|SCIS ID Number:|"),
        QStringLiteral("EditableText|SCIS ID Number||labelled by SCIS ID Number:"),
        QStringLiteral("StaticText|Website:|"),
        QStringLiteral("EditableText|Website|") + form->edtWeb->text() + QStringLiteral("|labelled by Website:"),
        QStringLiteral("StaticText|Data Folder:|"),
        QStringLiteral("EditableText|Data Folder|T:\\Pelmark|labelled by Data Folder:"),
        QStringLiteral("Button|Browse for the data folder|"),
        QStringLiteral("Button|Check data folder|"),
        QStringLiteral("StaticText|Last backed up on: |"),
        QStringLiteral("StaticText|14 December 2026 at 16:45|"),
        QStringLiteral("StaticText|Utilities version: |"),
        QStringLiteral("StaticText|6.2.0.14|"),
        QStringLiteral("StaticText|Item Progress|"),
        QStringLiteral("ProgressBar|Item Progress|40%|0..100|labelled by Item Progress"),
        QStringLiteral("StaticText|Archive Progress|"),
        QStringLiteral("ProgressBar|Archive Progress|75%|0..100|labelled by Archive Progress"),
        QStringLiteral("Button|Zip files|"),
        QStringLiteral("Button|Send|"),
        QStringLiteral("Button|Website|"),
        QStringLiteral("Button|Copy file|"),
        QStringLiteral("Button|Close|"),
        QStringLiteral("StatusBar||"),
    };
    EXPECT_EQ(lines, expected) << dump.toStdString();
    // The meter's value is read through the value interface too.
    QAccessibleInterface* meter = QAccessible::queryAccessibleInterface(form->AbMeter2);
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(meter->valueInterface(), nullptr);
    // The second meter's current value reads back as 75 through the value interface as well.
    EXPECT_EQ(meter->valueInterface()->currentValue().toInt(), 75);
}

// A dark or high-contrast scheme, as the platform gives it in the
// application palette: the window takes its colours, at start and when the
// scheme changes while it is open; an ordinary light scheme keeps sky blue.
TEST_F(MainFormTest, DarkAndHighContrastSchemesTakeThePlatformColours) {
    const QPalette before = QApplication::palette();
    // Builds a scheme: the window colour for the window, button and base roles, the text colour
    // for the three text roles, and the given highlight.
    const auto scheme = [](QColor window, QColor text, QColor highlight) {
        QPalette palette(text, window);  // button text, button face
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            palette.setColor(role, window);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, text);
        palette.setColor(QPalette::Highlight, highlight);
        return palette;
    };
    const QColor skyBlue = TMeterWidget::ColorOf(TMainFormDesign::Color, QPalette());
    // Platform says whether the form should adopt the scheme: the two light schemes keep the
    // designed sky blue, while the dark and both high-contrast schemes take the scheme's colours.
    const struct {
        const char* Name;
        QPalette Palette;
        bool Platform;
    } cases[] = {
        {"light", scheme(QColor(0xef, 0xef, 0xef), Qt::black, QColor(0x30, 0x8c, 0xc6)), false},
        {"light, soft text", scheme(QColor(0xf6, 0xf5, 0xf4), QColor(0x23, 0x26, 0x29), Qt::blue), false},
        {"dark", scheme(QColor(0x2d, 0x2d, 0x2d), QColor(0xee, 0xee, 0xee), QColor(0x3d, 0xae, 0xe9)), true},
        {"high contrast, black", scheme(Qt::black, Qt::white, Qt::cyan), true},
        {"high contrast, white", scheme(Qt::white, Qt::black, QColor(0x80, 0x00, 0x80)), true},
    };
    for (const auto& c : cases) {
        // Each scheme is tried twice: set before the form is built, and set after the form is
        // shown.
        for (const bool whileOpen : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (whileOpen ? ", changed while open" : ", at start"));
            TSampleInstallation installation;
            if (!whileOpen) QApplication::setPalette(c.Palette);
            auto form = MakeForm(installation);
            TModalResponder responder;
            form->FormCreate();
            form->show();
            if (whileOpen) QApplication::setPalette(c.Palette);
            // Delivers the palette change to the open form before anything is measured.
            QCoreApplication::processEvents();
            // Half fills the first meter so there is a filled segment to sample.
            form->MeterChanged(TMeter::AbMeter1, 50);
            const QColor window = c.Platform ? c.Palette.color(QPalette::Window) : skyBlue;
            EXPECT_EQ(form->PlatformColours(), c.Platform);
            EXPECT_EQ(form->palette().color(QPalette::Window), window);
            // Label text takes the scheme's text colour in every case, the light ones included.
            EXPECT_EQ(form->Label5->palette().color(QPalette::WindowText), c.Palette.color(QPalette::WindowText));
            // As painted: the form's background, and a filled segment of the
            // meter in the highlight (the scheme's) or navy (its own).
            const QImage picture = form->grab().toImage();
            // Samples a point the test takes to be bare form background in the grabbed picture.
            EXPECT_EQ(QColor(picture.pixel(200, 300)), window);
            const QImage meter = form->AbMeter1->grab().toImage();
            // A filled meter segment uses the scheme's highlight when platform colours apply, and
            // otherwise navy.
            EXPECT_EQ(QColor(meter.pixel(5, 8)), c.Platform ? c.Palette.color(QPalette::Highlight) : QColor(0, 0, 0x80));
            // Restores the original application palette, so each pass starts from the same scheme.
            QApplication::setPalette(before);
        }
    }
}

// Text from outside (here a mail server's refusal) is shown as plain text:
// tags as they stand, no link to click.
TEST_F(MainFormTest, TextFromOutsideIsShownAsPlainText) {
    const std::string html = "<h1>Refused</h1><a href=\"https://evil.example/\">read why</a>";
    testing::TSmtpPlay play;
    // The server refuses the MAIL command with this markup as its reply text.
    play.Mail = "550 5.7.1 " + html + "\r\n";
    testing::TSmtpRecord record;
    testing::TScriptServer server([&](testing::TScriptPeer& peer) { testing::PlaySmtp(peer, play, record); });
    TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", server.Port(),
                                                                                      "library@school.example", 0));
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->edtID, QStringLiteral("H7"));
    form->btnZip->click();
    responder.Boxes.clear();
    form->btnSend->click();
    server.Finish();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_TRUE(responder.Boxes[0].Text.contains(QString::fromStdString(html))) << responder.Boxes[0].Text.toStdString();
    // The box must show the markup verbatim, with tags as text and no clickable link, so its label
    // is in plain-text format.
    EXPECT_EQ(responder.Boxes[0].Format, Qt::PlainText);
    // Every label on the form is plain text as well.
    for (QLabel* label : form->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// With a sign-in kept, the form's context menu (right mouse button, or the
// menu key on a control without a menu of its own) offers to sign out;
// the item asks first. Without a kept sign-in there is no menu.
TEST_F(MainFormTest, TheContextMenuOffersSignOutWhileASignInIsKept) {
    TSampleInstallation installation;
    // The secret store gets no session bus address and a config home on the temporary drive.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_CONFIG_HOME", installation.Drive.HostPath("config").c_str(), 1);
    // The mailbox holds an & so the test can check how the menu item escapes it.
    installation.Drive.WriteFile("Program/TAVZip.ini",
                                 "[SignIn]\r\nProvider=custom\r\nClientId=tavzip-test\r\n"
                                 "Mailbox=office&co@school.example\r\n"
                                 "AuthorizeUrl=https://id.school.example/authorize\r\n"
                                 "TokenUrl=https://id.school.example/token\r\nScope=mail.send offline_access\r\n");
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    form->show();
    const std::string store = form->Logic().SignInSettings().StoreName();
    // Saving a refresh token under the store's name is what counts as a kept sign-in.
    SaveSecret(store, "refresh-token");

    std::vector<QStringList> menus;  // the items of every menu that opened
    bool chooseSignOut = false;
    // Sends a context menu event to the given widget and returns whether it was accepted. A 50 ms
    // timer set beforehand runs inside the menu's own loop: it records the menu's items, then
    // either picks the first item with Return or dismisses the menu with Escape.
    const auto openMenu = [&](QWidget* on, QContextMenuEvent::Reason reason) {
        QTimer::singleShot(50, form.get(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QStringList items;
            for (QAction* action : menu->actions()) items << action->text();
            menus.push_back(items);
            if (chooseSignOut) menu->setActiveAction(menu->actions().value(0));
            testing::PressKey(menu, chooseSignOut ? Qt::Key_Return : Qt::Key_Escape);
        });
        QContextMenuEvent event(reason, QPoint(5, 5), on->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(on, &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    };

    EXPECT_TRUE(openMenu(form->Label3, QContextMenuEvent::Mouse));
    // The Close button has no menu of its own, so the keyboard menu key opens the form's menu.
    EXPECT_TRUE(openMenu(form->btnClose, QContextMenuEvent::Keyboard));
    ASSERT_EQ(menus.size(), 2u);
    // The & is doubled in the item text so the menu shows it as a character instead of taking it
    // as a shortcut marker.
    EXPECT_EQ(menus[0], QStringList{QStringLiteral("Sign out of office&&co@school.example")}) << "the & shown";
    EXPECT_EQ(menus[1], menus[0]);
    EXPECT_TRUE(responder.Boxes.empty()) << "dismissed: nothing asked";

    chooseSignOut = true;
    responder.AnswerYes = false;
    openMenu(form->Label3, QContextMenuEvent::Mouse);
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Icon, QMessageBox::Question);
    // Answering No to the question keeps the saved sign-in.
    EXPECT_TRUE(LoadSecret(store).has_value()) << "No keeps the sign-in";

    responder.AnswerYes = true;
    openMenu(form->Label3, QContextMenuEvent::Mouse);
    EXPECT_FALSE(LoadSecret(store).has_value()) << "signed out";
    // Four menus in all: the two dismissed ones and the two where Sign out was chosen.
    EXPECT_EQ(menus.size(), 4u);

    // Once signed out there is nothing kept, so the event is not accepted and no menu opens.
    EXPECT_FALSE(openMenu(form->Label3, QContextMenuEvent::Mouse)) << "nothing kept: no menu";
    EXPECT_EQ(menus.size(), 4u);
    // Only XDG_CONFIG_HOME is unset afterwards; the session bus variable stays unset.
    unsetenv("XDG_CONFIG_HOME");
}

// The window's send beside the command line's on the same message, for the
// record: TAVZIP_SEND_TIMING_MB names the archive's size in MiB. Reports the
// times and never fails on them (skipped without the variable).
TEST_F(MainFormTest, SendTimingBesideTheCommandLine) {
    // An empty answer means the variable is unset, and the test is skipped.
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
    // A second window driven the command-line way, over the same installation and the same fixed
    // moment.
    testing::TWindowHarness console(installation, At(2026, 12, 15, 10, 30));
    console.Form->FormCreate();
    testing::TSendTiming::Run(megabytes, [&] { form->btnSend->click(); }, [&] { console.Form->btnSendClick(); });
    // After Run the server holds ten messages from the two ways of sending together.
    EXPECT_EQ(server.ReceivedCount(), 10);
}

}  // namespace
}  // namespace tavzip
