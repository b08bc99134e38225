// The sign-in dialog: its texts, the code choice only where offered, its
// Cancel ending the sign-in's wait while that wait ticks the events (so the
// main window stays painted), and the address and the code shown whole,
// copied by their buttons.
#include <gtest/gtest.h>

#include <chrono>

#include <QClipboard>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "gui/signin_dialog.h"
#include "gui_test_support.h"

namespace tavzip {
namespace {

TEST(SignInDialogTest, StepsChoicesAndAnswers) {
    testing::TestApplication();
    TfrmSignIn dialog;
    // The sign-in's wait, ticking the application's events as the window's does.
    TWait wait([] { QCoreApplication::processEvents(); });
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser", "https://id.example/authorize?x=1",
                           true, wait);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.lblStep->text(), QStringLiteral("Sign in to office@school.example in your browser"));
    EXPECT_EQ(dialog.edtAddress->text(), QStringLiteral("https://id.example/authorize?x=1"));
    EXPECT_TRUE(dialog.edtAddress->isReadOnly());
    EXPECT_TRUE(dialog.btnUseCode->isVisible());
    EXPECT_FALSE(dialog.CodeChosen());

    dialog.btnUseCode->click();
    EXPECT_TRUE(dialog.CodeChosen());
    EXPECT_FALSE(wait.Cancelled());
    dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH", "https://id.example/device", "ABCD-EFGH", wait);
    EXPECT_FALSE(dialog.CodeChosen());
    EXPECT_FALSE(dialog.btnUseCode->isVisible());
    EXPECT_EQ(dialog.edtAddress->text(), QStringLiteral("https://id.example/device"));
    EXPECT_EQ(dialog.lblCode->text(), QStringLiteral("ABCD-EFGH"));

    // Cancel pressed while the sign-in waits ends that wait within a slice.
    QTimer::singleShot(100, dialog.btnCancel, &QPushButton::click);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(wait.Pause(10000), EWaitCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(dialog.isVisible());

    TfrmSignIn google;
    TWait googleWait;
    google.ShowBrowserStep("Sign in to office@school.example in your browser", "https://accounts.example/", false,
                           googleWait);
    EXPECT_FALSE(google.btnUseCode->isVisible());
    google.reject();  // Escape or the frame's close
    EXPECT_TRUE(googleWait.Cancelled());
}

// The address and the code come from the sign-in service: shown as plain
// text, whole, and copied exactly by their buttons; the code large in a
// fixed-width face. The dialog grows to a long step text and a long
// address instead of cutting them.
TEST(SignInDialogTest, TheAddressAndTheCodeAreShownWholeAndCopied) {
    testing::TestApplication();
    const QString address = QStringLiteral("https://login.example/organizations/oauth2/v2.0/authorize?response_type=code"
                                           "&client_id=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0&redirect_uri=http%3A%2F%2F"
                                           "localhost%3A49152&scope=openid%20email&state=<b>x</b>");
    TfrmSignIn dialog;
    TWait wait;
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser", address.toStdString(), false, wait);
    EXPECT_EQ(dialog.edtAddress->text(), address) << "whole, tags as they stand";
    EXPECT_TRUE(dialog.edtAddress->isVisible());
    EXPECT_FALSE(dialog.lblCode->isVisible());
    EXPECT_FALSE(dialog.btnCopyCode->isVisible());
    for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    QGuiApplication::clipboard()->clear();
    dialog.btnCopyAddress->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_GE(dialog.width(), 420) << "no narrower than before";
    const QSize browserStep = dialog.size();

    dialog.ShowCode("To sign in, open https://microsoft.example/devicelogin and enter the code F7KQ-2M9X", "https://microsoft.example/devicelogin", "F7KQ-2M9X", wait);
    EXPECT_EQ(dialog.edtAddress->text(), QStringLiteral("https://microsoft.example/devicelogin"));
    EXPECT_EQ(dialog.lblCode->text(), QStringLiteral("F7KQ-2M9X"));
    EXPECT_TRUE(dialog.lblCode->isVisible());
    EXPECT_TRUE(dialog.lblCode->font().fixedPitch() || QFontInfo(dialog.lblCode->font()).fixedPitch());
    EXPECT_GE(QFontInfo(dialog.lblCode->font()).pixelSize(), 2 * QFontInfo(dialog.font()).pixelSize()) << "large";
    EXPECT_GT(dialog.lblCode->font().letterSpacing(), 0) << "spaced";
    EXPECT_GE(dialog.lblCode->width(), dialog.lblCode->sizeHint().width()) << "not cut";
    dialog.btnCopyCode->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("F7KQ-2M9X")) << "the code alone, unspaced";
    dialog.btnCopyAddress->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://microsoft.example/devicelogin"));

    // A step text of several lines: the dialog grows to show it all.
    TfrmSignIn wordy;
    wordy.ShowBrowserStep("Sign in to a mailbox whose name is very long indeed, so long that its sentence takes "
                          "several lines of the dialog: office.of.the.librarian.and.the.library.committee@primary."
                          "school.example in your browser",
                          address.toStdString(), false, wait);
    EXPECT_GE(wordy.lblStep->height(), wordy.lblStep->heightForWidth(wordy.lblStep->width())) << "no line cut";
    EXPECT_GT(wordy.height(), browserStep.height());
}

}  // namespace
}  // namespace tavzip
