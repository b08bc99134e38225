// Pictures of the windows for the documentation, taken in every run: into
// TAVZIP_SCREENSHOT_DIR when it names a folder (docs/make_screenshots.sh
// sets it and runs these tests under Xvfb on the X11 platform), else into a
// temporary folder. The main window is shown over a sample installation
// after an archive run (also in a high-contrast scheme), the
// authentication dialog over it with a user name typed, and the sign-in
// dialog with the address and with a code; each picture is read back from the screen where the window
// lies, and must show the window as it paints itself, at its size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <set>

#include "gui/authenticate_dialog.h"
#include "gui/folder_browser_dialog.h"
#include "gui/main_form.h"
#include "gui/signin_dialog.h"
#include "platform/clock.h"
#include "gui_test_support.h"
#include "support/app_fixtures.h"

namespace tavzip {
namespace {

// Lets the window system map and paint what was shown.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        SleepMilliseconds(25);
    }
}

bool SaveScreenArea(const QWidget& window, const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = window.frameGeometry();
    const QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return !picture.isNull() && picture.save(path);
}

// The saved picture is the window: its frame's size, and the window's own
// painting where the window lies in it (no frame is drawn without a window
// manager, so that is nearly all of it).
void ExpectPictureOf(QWidget& window, const QString& path) {
    SCOPED_TRACE(path.toStdString());
    const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), window.frameGeometry().size());
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = window.geometry().topLeft() - window.frameGeometry().topLeft();
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (picture.pixel(at.x() + x, at.y() + y) != painted.pixel(x, y)) ++differing;
    EXPECT_LE(differing, painted.width() * painted.height() / 100) << "pixels unlike the window's own painting";
    // Controls and text, not a blank or black capture: many colours.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() <= 16; ++y)
        for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 16u);
}

// The folder the pictures go to: TAVZIP_SCREENSHOT_DIR, or a temporary one.
class TPictureFolder {
public:
    QString Path() const {
        const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
        return folder && *folder ? QString::fromLocal8Bit(folder) : temporary_.path();
    }

private:
    QTemporaryDir temporary_;
};

// Every picture is taken in the C locale, into the picture folder (out).
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestApplication();
        setenv("LC_ALL", "C", 1);
    }

    // The main window of installation, not yet created.
    static TMainForm FormOf(const testing::TSampleInstallation& installation) {
        TMainFormSettings settings;
        settings.ExecutablePath = installation.ProgramPath;
        return TMainForm(std::move(settings));
    }

    // Takes the picture name of form after it has made an archive for the
    // SCIS ID 52417.
    void ShootZipped(TMainForm& form, const QString& name) {
        form.FormCreate();
        form.show();
        testing::TypeText(form.edtID, QStringLiteral("52417"));
        form.btnZip->click();
        Settle();
        ASSERT_TRUE(SaveScreenArea(form, out + "/" + name));
        ExpectPictureOf(form, out + "/" + name);
    }

    const TPictureFolder pictures;
    const QString out = pictures.Path();
};

TEST_F(ScreenshotTest, MainWindowAndAuthenticationDialog) {
    testing::TSampleInstallation installation;
    TMainForm form = FormOf(installation);
    testing::TModalResponder responder;
    ShootZipped(form, QStringLiteral("main_window.png"));

    TfrmAuthenticate dialog(&form);
    dialog.show();
    testing::TypeText(dialog.ledUser, QStringLiteral("librarian"));
    testing::TypeText(dialog.ledPassw, QStringLiteral("secret"));
    Settle();
    ASSERT_TRUE(SaveScreenArea(dialog, out + QStringLiteral("/authentication_dialog.png")));
    ExpectPictureOf(dialog, out + QStringLiteral("/authentication_dialog.png"));
}

// The sign-in dialog over the main window, as Send shows it for a Microsoft
// 365 mailbox.
TEST_F(ScreenshotTest, SignInDialog) {
    testing::TSampleInstallation installation;
    TMainForm form = FormOf(installation);
    {
        testing::TModalResponder responder;  // gone before the sign-in dialog comes
        form.FormCreate();
        form.show();
        Settle();
    }
    testing::TypeText(form.edtID, QStringLiteral("52417"));
    Settle();
    TfrmSignIn dialog(&form);
    TWait wait;
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser",
                           "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize?"
                           "response_type=code&client_id=...",
                           true, wait);
    Settle();
    ASSERT_TRUE(SaveScreenArea(dialog, out + QStringLiteral("/signin_dialog.png")));
    ExpectPictureOf(dialog, out + QStringLiteral("/signin_dialog.png"));

    // The same dialog after "Use a code instead".
    dialog.hide();
    TfrmSignIn code(&form);
    code.ShowCode("To sign in, open https://microsoft.com/devicelogin and enter the code F7KQ2M9XL",
                  "https://microsoft.com/devicelogin", "F7KQ2M9XL", wait);
    Settle();
    ASSERT_TRUE(SaveScreenArea(code, out + QStringLiteral("/signin_dialog_code.png")));
    ExpectPictureOf(code, out + QStringLiteral("/signin_dialog_code.png"));
}

// The main window under a high-contrast scheme (white on black), as the
// platform gives it in the application palette.
TEST_F(ScreenshotTest, MainWindowInHighContrast) {
    const QPalette before = QApplication::palette();
    QPalette contrast(Qt::white, Qt::black);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        contrast.setColor(role, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        contrast.setColor(role, Qt::white);
    // Frames and bevels in white, as a high-contrast theme draws them.
    for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
                                     QPalette::Shadow})
        contrast.setColor(role, Qt::white);
    contrast.setColor(QPalette::Highlight, Qt::cyan);
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    contrast.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x3f, 0xff, 0x3f));
    contrast.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x3f, 0xff, 0x3f));
    QApplication::setPalette(contrast);
    {
        testing::TSampleInstallation installation;
        TMainForm form = FormOf(installation);
        testing::TModalResponder responder;
        ShootZipped(form, QStringLiteral("main_window_high_contrast.png"));
    }
    QApplication::setPalette(before);
}

// The folder browser as the demo shows it after Zip files and Copy file:
// the drive table of the demo (C: the host's root, D: the demo's folder),
// D: expanded, D:\Copies selected and shown in the main window's status bar.
TEST_F(ScreenshotTest, FolderBrowserInTheDemo) {
    testing::TTempDrive drive('D');
    const std::string script = std::string(TAVZIP_TESTS_DIR) + "/../scripts/make_sample_installation.py";
    std::string output;
    ASSERT_EQ(testing::RunCommand("/usr/bin/python3 " + testing::ShellQuote(script) + " " +
                                      testing::ShellQuote(drive.HostPath("Pelmark")) +
                                      " --title 'Demo Primary School Library'",
                                  &output),
              0)
        << output;
    drive.MakeFolder("TAVZip");
    drive.MakeFolder("Copies");
    TMainFormSettings settings;
    settings.ExecutablePath = "D:\\TAVZip\\tavzip";
    TMainForm form(std::move(settings));
    bool saved = false;
    testing::TModalResponder responder([&](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvFolders"));
        ASSERT_NE(tree, nullptr);
        tree->setCurrentItem(TQtFolderBrowser::ExpandTo(*tree, "D:\\Copies"));
        Settle();
        saved = SaveScreenArea(*modal, out + QStringLiteral("/folder_browser.png"));
        if (saved) ExpectPictureOf(*modal, out + QStringLiteral("/folder_browser.png"));
        QMetaObject::invokeMethod(modal, "reject");
    });
    form.FormCreate();
    form.show();
    testing::TypeText(form.edtID, QStringLiteral("52417"));
    form.btnZip->click();
    form.btnCopy->click();
    EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace tavzip
