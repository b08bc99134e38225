// The Win32 sign-in dialog: its texts, the code choice only where offered,
// its Cancel and frame cancelling the sign-in's wait, the program's other
// windows disabled while it is open, and its keys and buttons answered
// while the sign-in waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        EXPECT_EQ(ItemText(window, TfrmSignIn::idAddress), "https://id.example/authorize?x=1") << "the address alone";
        EXPECT_EQ(ItemText(window, TfrmSignIn::idAddressLabel), "If no browser opens, go to:");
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
        dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH", "https://id.example/device", "ABCD-EFGH", wait);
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

// The text on the clipboard; "(none)" when it holds no text.
std::string ClipboardText() {
    std::string text = "(none)";
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = Utf8Of(std::wstring(wide));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The client height of the dialog, and whether the address field shows
// every line of its text (its last character lies inside the field).
struct TSeenLayout {
    int Height = 0;
    bool WholeAddress = false;
};
TSeenLayout LayoutOf(HWND dialog) {
    TSeenLayout seen;
    RECT client;
    GetClientRect(dialog, &client);
    seen.Height = client.bottom;
    HWND address = GetDlgItem(dialog, TfrmSignIn::idAddress);
    const auto length = static_cast<WPARAM>(GetWindowTextLengthW(address));
    const LRESULT last = SendMessageW(address, EM_POSFROMCHAR, length - 1, 0);
    RECT field;
    GetClientRect(address, &field);
    seen.WholeAddress = SendMessageW(address, EM_GETFIRSTVISIBLELINE, 0, 0) == 0 && last != -1 &&
                        static_cast<short>(HIWORD(last)) + win32::TextExtent(address, reinterpret_cast<HFONT>(SendMessageW(address, WM_GETFONT, 0, 0)), L"Ag").cy <= field.bottom;
    return seen;
}

// The copy buttons put the address alone, and the code alone, on the
// clipboard; the code is shown large in a monospace face.
TEST(SignInDialogWin32Test, TheCopyButtonsFillTheClipboard) {
    const std::string address =
        "https://login.example/organizations/oauth2/v2.0/authorize?response_type=code&client_id=abc";
    TfrmSignIn dialog;
    TWait wait;
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser", address, true, wait);
    HWND window = dialog.Handle();
    ASSERT_NE(window, nullptr);
    testing::Click(GetDlgItem(window, TfrmSignIn::idCopyAddress));
    EXPECT_EQ(ClipboardText(), address);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, TfrmSignIn::idCopyCode))) << "no code yet";

    dialog.ShowCode("To sign in, open https://id.example/device and enter the code ABCD-EFGH", "https://id.example/device", "ABCD-EFGH", wait);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, TfrmSignIn::idCode)));
    EXPECT_EQ(ItemText(window, TfrmSignIn::idCode), "ABCD-EFGH");
    EXPECT_EQ(ItemText(window, TfrmSignIn::idAddress), "https://id.example/device");
    testing::Click(GetDlgItem(window, TfrmSignIn::idCopyCode));
    EXPECT_EQ(ClipboardText(), "ABCD-EFGH");
    testing::Click(GetDlgItem(window, TfrmSignIn::idCopyAddress));
    EXPECT_EQ(ClipboardText(), "https://id.example/device");
    const testing::TFontSeen code = testing::FontOf(GetDlgItem(window, TfrmSignIn::idCode));
    EXPECT_TRUE(code.Outline);
    EXPECT_GE(code.EmHeight, 2 * testing::FontOf(GetDlgItem(window, TfrmSignIn::idStep)).EmHeight) << "large";
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, TfrmSignIn::idCode),
                                                                            WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "monospace (the flag is set for a variable pitch)";
    dialog.Pump();
    EXPECT_FALSE(wait.Cancelled()) << "copying answers nothing";
    EXPECT_FALSE(dialog.CodeChosen());
}

// The dialog grows to its texts: a longer address gets a taller field that
// still shows all of it, and the dialog grows with it.
TEST(SignInDialogWin32Test, TheDialogGrowsToItsAddress) {
    std::vector<TSeenLayout> seen;
    for (const size_t length : {40u, 400u, 900u}) {
        SCOPED_TRACE(length);
        TfrmSignIn dialog;
        TWait wait;
        std::string address = "https://login.example/authorize?state=";
        address.resize(length, 'x');
        dialog.ShowBrowserStep("Sign in to office@school.example in your browser", address, true, wait);
        seen.push_back(LayoutOf(dialog.Handle()));
        RECT frame, area;
        GetWindowRect(dialog.Handle(), &frame);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        EXPECT_GE(frame.top, area.top) << "on the screen";
    }
    EXPECT_TRUE(seen[0].WholeAddress);
    EXPECT_TRUE(seen[1].WholeAddress);
    EXPECT_LT(seen[0].Height, seen[1].Height) << "taller for the longer address";
    EXPECT_LT(seen[1].Height, seen[2].Height);
}

}  // namespace
}  // namespace tavzip
