// The sign-in dialog: its texts, the code choice only where offered, its
// buttons as answers to the sign-in's polls, and events handled while the
// sign-in waits (so the main window stays painted).
#include <gtest/gtest.h>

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
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser", "https://id.example/authorize?x=1",
                           true);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.lblStep->text(), QStringLiteral("Sign in to office@school.example in your browser"));
    EXPECT_TRUE(dialog.lblAddress->text().endsWith(QStringLiteral("https://id.example/authorize?x=1")));
    EXPECT_TRUE(dialog.btnUseCode->isVisible());

    // A timer due now fires within one poll: the event loop runs while waiting.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_EQ(dialog.Poll(), TSignInWait::swContinue);
    EXPECT_TRUE(fired);

    dialog.btnUseCode->click();
    EXPECT_EQ(dialog.Poll(), TSignInWait::swUseCode);
    dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH");
    EXPECT_EQ(dialog.Poll(), TSignInWait::swContinue);
    EXPECT_FALSE(dialog.btnUseCode->isVisible());
    EXPECT_EQ(dialog.lblStep->text(), QStringLiteral("To sign in, open https://id.example/device and enter the code ABCD-EFGH"));

    dialog.btnCancel->click();
    EXPECT_EQ(dialog.Poll(), TSignInWait::swCancel);
    EXPECT_FALSE(dialog.isVisible());

    TfrmSignIn google;
    google.ShowBrowserStep("Sign in to office@school.example in your browser", "https://accounts.example/", false);
    EXPECT_FALSE(google.btnUseCode->isVisible());
    google.reject();  // Escape or the frame's close
    EXPECT_EQ(google.Poll(), TSignInWait::swCancel);
}

}  // namespace
}  // namespace tavzip
