// Pictures of the Win32 windows for the documentation, taken in every run
// of the window tests: into TAVZIP_SCREENSHOT_DIR when it names a folder
// (docs/make_windows_screenshots.sh sets it and runs the window tests under
// Wine, whose virtual desktop draws the window frames), else into a
// temporary folder. The main window is shown over a sample installation
// after an archive run, and the authentication dialog over it with a user
// name typed; each picture is read back from the screen where the window
// lies and written as a BMP file (the script turns it into PNG), which must
// hold the window at its size with its controls drawn.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "gui_win32/authenticate_dialog.h"
#include "gui_win32/main_form.h"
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

// The saved picture is window's screen area: a 24-bit BMP of the window
// rectangle's size, not of one colour, showing the edit field `edit` where
// the window has it (its blank right end in the edit's background colour).
void ExpectPictureOf(HWND window, HWND edit, const std::string& path) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    ASSERT_GE(bytes.size(), sizeof file + sizeof header);
    std::memcpy(&file, bytes.data(), sizeof file);
    std::memcpy(&header, bytes.data() + sizeof file, sizeof header);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(file.bfType, 0x4D42);
    ASSERT_EQ(header.biWidth, r.right - r.left);
    ASSERT_EQ(header.biHeight, r.bottom - r.top);
    ASSERT_EQ(header.biBitCount, 24);
    const size_t stride = (static_cast<size_t>(header.biWidth) * 3 + 3) & ~static_cast<size_t>(3);
    ASSERT_EQ(bytes.size(), file.bfOffBits + stride * static_cast<size_t>(header.biHeight));
    // Rows are stored bottom up, each pixel as blue, green, red.
    const auto pixel = [&](int x, int y) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + file.bfOffBits +
                        static_cast<size_t>(header.biHeight - 1 - y) * stride + static_cast<size_t>(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    std::set<COLORREF> colours;
    for (int y = 0; y < header.biHeight; ++y)
        for (int x = 0; x < header.biWidth; ++x) colours.insert(pixel(x, y));
    EXPECT_GE(colours.size(), 4u) << "a blank capture";
    RECT e;
    GetWindowRect(edit, &e);
    EXPECT_EQ(pixel(e.right - 6 - r.left, (e.top + e.bottom) / 2 - r.top), GetSysColor(COLOR_WINDOW))
        << "the edit field's blank end";
}

// The folder the pictures go to: TAVZIP_SCREENSHOT_DIR, or a temporary one
// removed afterwards.
class TPictureFolder {
public:
    TPictureFolder() {
        const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
        if (folder && *folder) {
            path_ = folder;
        } else {
            temporary_ = std::filesystem::temp_directory_path() / ("tavzip-pictures-" + std::to_string(GetCurrentProcessId()));
            std::filesystem::create_directories(temporary_);
            path_ = temporary_.string();
        }
    }
    ~TPictureFolder() {
        std::error_code ignored;
        if (!temporary_.empty()) std::filesystem::remove_all(temporary_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::filesystem::path temporary_;
    std::string path_;
};

TEST(ScreenshotWin32Test, MainWindowAndAuthenticationDialog) {
    const TPictureFolder pictures;
    const std::string out = pictures.Path();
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
        ExpectPictureOf(dialog, GetDlgItem(dialog, TAuthenticateDialog::idUser),
                        out + "\\windows_authentication_dialog.bmp");
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    form.FormCreate();
    form.Show();
    testing::TypeText(form.Control("edtID"), "52417");
    testing::Click(form.Control("btnZip"));
    Settle();
    ASSERT_TRUE(SaveScreenArea(form.Handle(), out + "\\windows_main_window.bmp"));
    ExpectPictureOf(form.Handle(), form.Control("edtID"), out + "\\windows_main_window.bmp");
    win32::TAuthenticateDialog dialog;
    std::string user, password;
    EXPECT_FALSE(dialog.GetCredentials(user, password));
    EXPECT_EQ(responder.ModalTitles.size(), 1u);
}

}  // namespace
}  // namespace tavzip
