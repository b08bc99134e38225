// Pictures of the Win32 windows for the documentation. Runs only when
// TAVZIP_SCREENSHOT_DIR names a folder (docs/make_windows_screenshots.sh
// sets it and runs the window tests under Wine, whose virtual desktop draws
// the window frames); otherwise skipped. The main window is shown over a
// sample installation after an archive run, and the authentication dialog
// over it with a user name typed; each picture is read back from the
// screen where the window lies and written as a BMP file, which the script
// turns into PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "gui_win32/authenticate_dialog.h"
#include "gui_win32/main_form.h"
#include "gui_win32/signin_dialog.h"
#include "support/app_fixtures.h"
#include "window_test_support.h"

namespace tavzip {
namespace {

// Lets the window system paint what was shown.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        testing::PumpMessages();
        Sleep(25);
    }
}

// Writes the screen area of window (its frame included) as a 24-bit BMP.
bool SaveScreenArea(HWND window, const std::string& path) {
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(dc, old);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const int stride = (w * 3 + 3) & ~3;
    std::string pixels(static_cast<size_t>(stride) * h, '\0');
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}

TEST(ScreenshotWin32Test, MainWindowAndAuthenticationDialog) {
    const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "TAVZIP_SCREENSHOT_DIR is not set";
    const std::string out = folder;
    testing::TSampleInstallation installation;
    win32::TMainFormSettings settings;
    settings.ExecutablePath = installation.ProgramPath;
    win32::TMainForm form(std::move(settings));
    testing::TModalResponder responder([&](HWND dialog) {
        using win32::TAuthenticateDialog;
        testing::TypeText(GetDlgItem(dialog, TAuthenticateDialog::idUser), "librarian");
        testing::TypeText(GetDlgItem(dialog, TAuthenticateDialog::idPassword), "secret");
        Settle();
        EXPECT_TRUE(SaveScreenArea(dialog, out + "\\windows_authentication_dialog.bmp"));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    form.FormCreate();
    form.Show();
    testing::TypeText(form.Control("edtID"), "52417");
    testing::Click(form.Control("btnZip"));
    Settle();
    ASSERT_TRUE(SaveScreenArea(form.Handle(), out + "\\windows_main_window.bmp"));
    win32::TAuthenticateDialog dialog;
    std::string user, password;
    EXPECT_FALSE(dialog.GetCredentials(user, password));
    EXPECT_EQ(responder.ModalTitles.size(), 1u);
}

// The sign-in dialog as Send shows it for a Microsoft 365 mailbox.
TEST(ScreenshotWin32Test, SignInDialog) {
    const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "TAVZIP_SCREENSHOT_DIR is not set";
    win32::TSignInDialog dialog;
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser",
                           "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize?"
                           "response_type=code&client_id=...",
                           true);
    Settle();
    ASSERT_TRUE(SaveScreenArea(dialog.Handle(), std::string(folder) + "\\windows_signin_dialog.bmp"));
}

}  // namespace
}  // namespace tavzip
