// The Win32 sign-in dialog: its texts, the code choice only where offered,
// its buttons and frame as answers to the sign-in's polls, the program's
// other windows disabled while it is open, and messages dispatched while
// the sign-in waits (so the main window stays painted).
#include <gtest/gtest.h>

#include <string>

#include "gui_win32/form_style.h"
#include "gui_win32/signin_dialog.h"
#include "window_test_support.h"

namespace tavzip {
namespace {

using win32::TfrmSignIn;

std::string ItemText(HWND dialog, int id) { return win32::WindowText(GetDlgItem(dialog, id)); }

TEST(SignInDialogWin32Test, StepsChoicesAndAnswers) {
    // A window of the program, which the dialog keeps disabled.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    {
        TfrmSignIn dialog;
        dialog.ShowBrowserStep("Sign in to office@school.example in your browser", "https://id.example/authorize?x=1",
                               true);
        HWND window = dialog.Handle();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_FALSE(IsWindowEnabled(other));
        EXPECT_EQ(ItemText(window, TfrmSignIn::idStep), "Sign in to office@school.example in your browser");
        EXPECT_EQ(ItemText(window, TfrmSignIn::idAddress),
                  "If no browser opens, go to: https://id.example/authorize?x=1");
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, TfrmSignIn::idUseCode)));

        // A message posted to another window is dispatched within one poll.
        PostMessageW(other, WM_NULL, 0, 0);
        EXPECT_EQ(dialog.Poll(), TSignInWait::swContinue);
        MSG left;
        EXPECT_FALSE(PeekMessageW(&left, other, WM_NULL, WM_NULL, PM_NOREMOVE));

        PostMessageW(window, WM_COMMAND, MAKEWPARAM(TfrmSignIn::idUseCode, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, TfrmSignIn::idUseCode)));
        EXPECT_EQ(dialog.Poll(), TSignInWait::swUseCode);
        dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH");
        EXPECT_EQ(dialog.Poll(), TSignInWait::swContinue);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, TfrmSignIn::idUseCode)));
        EXPECT_EQ(ItemText(window, TfrmSignIn::idStep),
                  "To sign in, open https://id.example/device and enter the code ABCD-EFGH");

        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(dialog.Poll(), TSignInWait::swCancel);
    }
    EXPECT_TRUE(IsWindowEnabled(other));
    {
        TfrmSignIn google;
        google.ShowBrowserStep("Sign in to office@school.example in your browser", "https://accounts.example/", false);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(google.Handle(), TfrmSignIn::idUseCode)));
        PostMessageW(google.Handle(), WM_CLOSE, 0, 0);  // the frame's close
        EXPECT_EQ(google.Poll(), TSignInWait::swCancel);
    }
    DestroyWindow(other);
}

}  // namespace
}  // namespace tavzip
