// The Win32 sign-in dialog: its texts, the code choice only where offered,
// its Cancel and frame cancelling the sign-in's wait, the program's other
// windows disabled while it is open, and its keys and buttons answered
// while the sign-in waits.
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
        // The sign-in's wait, ticking the thread's messages as the window's does.
        TWait wait([&dialog] { dialog.Pump(); });
        dialog.ShowBrowserStep("Sign in to office@school.example in your browser", "https://id.example/authorize?x=1",
                               true, wait);
        HWND window = dialog.Handle();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_FALSE(IsWindowEnabled(other));
        EXPECT_EQ(ItemText(window, TfrmSignIn::idStep), "Sign in to office@school.example in your browser");
        EXPECT_EQ(ItemText(window, TfrmSignIn::idAddress),
                  "If no browser opens, go to: https://id.example/authorize?x=1");
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, TfrmSignIn::idUseCode)));

        // A message posted to another window is dispatched within one pump.
        PostMessageW(other, WM_NULL, 0, 0);
        dialog.Pump();
        MSG left;
        EXPECT_FALSE(PeekMessageW(&left, other, WM_NULL, WM_NULL, PM_NOREMOVE));

        PostMessageW(window, WM_COMMAND, MAKEWPARAM(TfrmSignIn::idUseCode, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, TfrmSignIn::idUseCode)));
        dialog.Pump();
        EXPECT_TRUE(dialog.CodeChosen());
        EXPECT_FALSE(wait.Cancelled());
        dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH", wait);
        EXPECT_FALSE(dialog.CodeChosen());
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, TfrmSignIn::idUseCode)));
        EXPECT_EQ(ItemText(window, TfrmSignIn::idStep),
                  "To sign in, open https://id.example/device and enter the code ABCD-EFGH");

        // Cancel while the sign-in waits ends that wait at its next slice.
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_THROW(wait.Pause(10000), EWaitCancelled);
    }
    EXPECT_TRUE(IsWindowEnabled(other));
    {
        TfrmSignIn google;
        TWait wait;
        google.ShowBrowserStep("Sign in to office@school.example in your browser", "https://accounts.example/", false,
                               wait);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(google.Handle(), TfrmSignIn::idUseCode)));
        PostMessageW(google.Handle(), WM_CLOSE, 0, 0);  // the frame's close
        google.Pump();
        EXPECT_TRUE(wait.Cancelled());
    }
    DestroyWindow(other);
}

}  // namespace
}  // namespace tavzip
