// The sign-in dialog: its texts, the code choice only where offered, and
// its Cancel ending the sign-in's wait while that wait ticks the events.
#include <gtest/gtest.h>

#include <chrono>

#include <QCoreApplication>
#include <QLabel>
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
    EXPECT_TRUE(dialog.lblAddress->text().endsWith(QStringLiteral("https://id.example/authorize?x=1")));
    EXPECT_TRUE(dialog.btnUseCode->isVisible());
    EXPECT_FALSE(dialog.CodeChosen());

    dialog.btnUseCode->click();
    EXPECT_TRUE(dialog.CodeChosen());
    EXPECT_FALSE(wait.Cancelled());
    dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH", wait);
    EXPECT_FALSE(dialog.CodeChosen());
    EXPECT_FALSE(dialog.btnUseCode->isVisible());
    EXPECT_EQ(dialog.lblStep->text(), QStringLiteral("To sign in, open https://id.example/device and enter the code ABCD-EFGH"));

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

}  // namespace
}  // namespace tavzip
