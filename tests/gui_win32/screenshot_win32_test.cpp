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
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gui_win32/authenticate_dialog.h"
#include "gui_win32/main_form.h"
#include "gui_win32/signin_dialog.h"
#include "platform/desktop_session.h"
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

// Writes an area of the screen as a 24-bit BMP.
bool SaveScreenRect(const RECT& r, const std::string& path) {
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

// Writes the screen area of window (its frame included).
bool SaveScreenArea(HWND window, const std::string& path) {
    RECT r;
    GetWindowRect(window, &r);
    return SaveScreenRect(r, path);
}

// The text of a message box: its static children's texts, the icon's none.
std::string BoxText(HWND box) {
    std::string text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) {
            wchar_t cls[16] = L"";
            GetClassNameW(child, cls, 16);
            wchar_t buffer[512] = L"";
            GetWindowTextW(child, buffer, 512);
            if (lstrcmpiW(cls, L"Static") == 0 && buffer[0] != 0)
                *reinterpret_cast<std::string*>(found) = Utf8Of(buffer, wcslen(buffer));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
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
        using win32::TfrmAuthenticate;
        testing::TypeText(GetDlgItem(dialog, TfrmAuthenticate::idUser), "librarian");
        testing::TypeText(GetDlgItem(dialog, TfrmAuthenticate::idPassword), "secret");
        Settle();
        EXPECT_TRUE(SaveScreenArea(dialog, out + "\\windows_authentication_dialog.bmp"));
        ExpectPictureOf(dialog, GetDlgItem(dialog, TfrmAuthenticate::idUser),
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
    win32::TfrmAuthenticate dialog;
    std::string user, password;
    EXPECT_FALSE(dialog.GetCredentials(user, password));
    EXPECT_EQ(responder.ModalTitles.size(), 1u);
}

// The window during a send (the byte count moving in the status bar) and
// the question that closing it then asks, over a large archive mailed to the
// run's aiosmtpd; the send is stopped after the second picture.
TEST(ScreenshotWin32Test, MainWindowWhileSendingAndTheStopQuestion) {
    const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
    const char* port = std::getenv("TAVZIP_AIOSMTPD_PORT");
    if (!folder || !*folder || !port) GTEST_SKIP() << "TAVZIP_SCREENSHOT_DIR or TAVZIP_AIOSMTPD_PORT is not set";
    const std::string out = folder;
    testing::TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                 testing::TSampleInstallation::Settings("127.0.0.1", static_cast<uint16_t>(std::atoi(port)),
                                                                        "library@school.example", 0));
    // A large archive of this minute, so that the send lasts.
    SYSTEMTIME now;
    GetLocalTime(&now);
    char name[64];
    std::snprintf(name, sizeof name, "Program/TAV52417-%02d%02d%02d%02d%02d.ZIP", now.wYear % 100, now.wMonth, now.wDay,
                  now.wHour, now.wMinute);
    std::string archive(24 << 20, '\0');
    uint32_t state = 1;
    for (char& c : archive) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    installation.Drive.WriteFile(name, archive);
    win32::TMainFormSettings settings;
    settings.ExecutablePath = installation.ProgramPath;
    win32::TMainForm form(std::move(settings));
    form.FormCreate();
    form.Show();
    testing::TypeText(form.Control("edtID"), "52417");
    ASSERT_TRUE(IsWindowEnabled(form.Control("btnSend")));

    int phase = 0;
    bool inside = false;
    std::string firstCount;
    std::vector<std::string> boxes;
    testing::TSampler pictures([&] {
        if (inside) return;
        inside = true;
        HWND box = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM found) {
                wchar_t cls[16] = L"";
                GetClassNameW(w, cls, 16);
                if (IsWindowVisible(w) && lstrcmpW(cls, L"#32770") == 0) *reinterpret_cast<HWND*>(found) = w;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (phase == 0 && form.StatusBarText().rfind("Sending email. Bytes sent: ", 0) == 0) {
            firstCount = form.StatusBarText();
            phase = 1;
        } else if (phase == 1 && form.StatusBarText().size() >= firstCount.size() + 4) {
            // The count has moved on by a few hundred times.
            Settle();
            EXPECT_TRUE(SaveScreenArea(form.Handle(), out + "\\windows_sending.bmp"));
            phase = 2;
            PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        } else if (phase == 2 && box != nullptr) {
            Settle();
            RECT area, boxArea;
            GetWindowRect(form.Handle(), &area);
            GetWindowRect(box, &boxArea);
            UnionRect(&area, &area, &boxArea);
            EXPECT_TRUE(SaveScreenRect(area, out + "\\windows_stop_question.bmp"));
            phase = 3;
            SendMessageW(box, WM_COMMAND, IDYES, 0);
        } else if (phase == 3 && box != nullptr) {
            boxes.push_back(BoxText(box));
            phase = 4;
            SendMessageW(box, WM_COMMAND, IDOK, 0);
        }
        inside = false;
    });
    testing::Click(form.Control("btnSend"));
    EXPECT_EQ(phase, 4);
    EXPECT_EQ(boxes, std::vector<std::string>{"Sending was stopped."});
    EXPECT_TRUE(form.Closed());
}

// The sign-in dialog as Send shows it for a Microsoft 365 mailbox, and
// after "Use a code instead".
TEST(ScreenshotWin32Test, SignInDialog) {
    const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "TAVZIP_SCREENSHOT_DIR is not set";
    win32::TfrmSignIn dialog;
    TWait wait;
    dialog.ShowBrowserStep("Sign in to office@school.example in your browser",
                           "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize?"
                           "response_type=code&client_id=0c4f6a2e-7d1b-4a9e-b3c5-8f2d6e1a9b70&redirect_uri=http%3A%2F%2F"
                           "localhost%3A52817&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access",
                           true, wait);
    Settle();
    ASSERT_TRUE(SaveScreenArea(dialog.Handle(), std::string(folder) + "\\windows_signin_dialog.bmp"));
    dialog.ShowCode("To sign in, open https://microsoft.com/devicelogin and enter the code HX7K-2QMP", "https://microsoft.com/devicelogin", "HX7K-2QMP", wait);
    Settle();
    ASSERT_TRUE(SaveScreenArea(dialog.Handle(), std::string(folder) + "\\windows_signin_code.bmp"));
}

// The main window under a high-contrast scheme (white on black): the
// system's colours, which the window takes when told high contrast is on.
TEST(ScreenshotWin32Test, MainWindowUnderHighContrast) {
    const char* folder = std::getenv("TAVZIP_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "TAVZIP_SCREENSHOT_DIR is not set";
    const int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT,  COLOR_WINDOW,   COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,
                            COLOR_HIGHLIGHTTEXT, COLOR_3DFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_GRAYTEXT};
    const COLORREF scheme[] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0),   RGB(255, 255, 255),
                               RGB(26, 235, 255),  RGB(0, 0, 0),       RGB(0, 0, 0),   RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(63, 242, 63)};
    COLORREF before[std::size(elements)];
    for (size_t i = 0; i < std::size(elements); ++i) before[i] = GetSysColor(elements[i]);
    testing::TSampleInstallation installation;
    win32::TMainFormSettings settings;
    settings.ExecutablePath = installation.ProgramPath;
    win32::TMainForm form(std::move(settings));
    testing::TModalResponder responder;
    form.FormCreate();
    form.Show();
    testing::TypeText(form.Control("edtID"), "52417");
    SetHighContrastAnswer(true);
    SetSysColors(static_cast<int>(std::size(elements)), elements, scheme);  // tells the windows
    form.MeterChanged(TMeter::AbMeter2, 60);
    Settle();
    EXPECT_TRUE(SaveScreenArea(form.Handle(), std::string(folder) + "\\windows_main_window_high_contrast.bmp"));
    SetSysColors(static_cast<int>(std::size(elements)), elements, before);
    SetHighContrastAnswer(std::nullopt);
}

}  // namespace
}  // namespace tavzip
