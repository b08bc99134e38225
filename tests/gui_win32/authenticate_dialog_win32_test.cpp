// The Win32 authentication dialog under Wine: its designed layout, its OK
// button following the rule, and the two ways out (OK hands the texts
// over, the frame's close is Cancel).

#include "gui_win32/authenticate_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "gui_win32/form_style.h"
#include "window_test_support.h"

namespace tavzip {
namespace {

using win32::TfrmAuthenticate;

TEST(AuthenticateDialogWin32Test, LayoutAndTheOkRule) {
    struct TRow {
        int Id;
        int Left, Top, Width, Height;
        const char* Text;
    };
    const TRow rows[] = {
        {TfrmAuthenticate::idBevel, 8, 8, 385, 161, ""},
        {TfrmAuthenticate::idUser, 80, 40, 297, 21, ""},
        {TfrmAuthenticate::idPassword, 80, 96, 177, 21, ""},
        {IDOK, 123, 180, 75, 25, "OK"},
        {IDCANCEL, 203, 180, 75, 25, "Cancel"},
    };
    std::string user = "unchanged", password = "unchanged";
    bool looked = false;
    auto responder = std::make_unique<testing::TModalResponder>([&](HWND dialog) {
        looked = true;
        EXPECT_EQ(testing::TextOf(dialog), "Mail Authentication");
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, 401);
        EXPECT_EQ(client.bottom, 214);
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.Id);
            const RECT r = testing::ChildRect(GetDlgItem(dialog, row.Id));
            EXPECT_EQ(r.left, row.Left);
            EXPECT_EQ(r.top, row.Top);
            EXPECT_EQ(r.right - r.left, row.Width);
            EXPECT_EQ(r.bottom - r.top, row.Height);
            EXPECT_EQ(testing::TextOf(GetDlgItem(dialog, row.Id)), row.Text);
        }
        // Captions on the left of their edits, ending three pixels before them.
        for (const auto& [label, edit, text] :
             {std::tuple{TfrmAuthenticate::idUserLabel, TfrmAuthenticate::idUser, "Username: "},
              std::tuple{TfrmAuthenticate::idPasswordLabel, TfrmAuthenticate::idPassword, "Password: "}}) {
            const RECT l = testing::ChildRect(GetDlgItem(dialog, label));
            EXPECT_EQ(l.right, testing::ChildRect(GetDlgItem(dialog, edit)).left - 3);
            // The caption comes just before its edit, and its mnemonic
            // (the caption's first letter) goes to it.
            EXPECT_EQ(testing::TextOf(GetDlgItem(dialog, label)), std::string("&") + text);
            EXPECT_EQ(GetWindow(GetDlgItem(dialog, edit), GW_HWNDPREV), GetDlgItem(dialog, label));
        }
        for (const int id : {TfrmAuthenticate::idUser, TfrmAuthenticate::idUserLabel, IDOK}) {
            testing::ExpectFormFont(testing::FontOf(GetDlgItem(dialog, id)), 96);
        }
        EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK) << "OK is the default button";
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, TfrmAuthenticate::idPassword), EM_GETPASSWORDCHAR, 0, 0), '*');
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, TfrmAuthenticate::idUser));

        // The OK rule itself is tested with the other window rules (app
        // tests); here the dialog applies it whenever either field changes.
        HWND ok = GetDlgItem(dialog, IDOK);
        HWND userEdit = GetDlgItem(dialog, TfrmAuthenticate::idUser);
        HWND passwordEdit = GetDlgItem(dialog, TfrmAuthenticate::idPassword);
        const auto erase = [](HWND edit) { SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")); };
        EXPECT_FALSE(IsWindowEnabled(ok)) << "both fields empty";
        testing::TypeText(passwordEdit, " ");
        EXPECT_FALSE(IsWindowEnabled(ok)) << "password only";
        testing::TypeText(userEdit, "x");
        EXPECT_TRUE(IsWindowEnabled(ok)) << "both typed";
        erase(userEdit);
        EXPECT_FALSE(IsWindowEnabled(ok)) << "user name erased";
        testing::TypeText(userEdit, "librarian");
        EXPECT_TRUE(IsWindowEnabled(ok)) << "user name typed again";
        testing::Click(ok);
    });
    TfrmAuthenticate dialog;
    ASSERT_TRUE(dialog.GetCredentials(user, password));
    responder.reset();
    EXPECT_TRUE(looked);
    EXPECT_EQ(user, "librarian");
    EXPECT_EQ(password, " ");

    // Closed by its frame: Cancel, and the texts are left alone.
    testing::TModalResponder closer([&](HWND dialog) {
        testing::TypeText(GetDlgItem(dialog, TfrmAuthenticate::idUser), "a");
        testing::TypeText(GetDlgItem(dialog, TfrmAuthenticate::idPassword), "b");
        SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    user = password = "unchanged";
    TfrmAuthenticate second;
    EXPECT_FALSE(second.GetCredentials(user, password));
    EXPECT_EQ(user, "unchanged");
    EXPECT_EQ(password, "unchanged");
}

}  // namespace
}  // namespace tavzip
