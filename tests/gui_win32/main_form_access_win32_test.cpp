// The Win32 main window for those who read it large, reach it by keyboard,
// hear it through a screen reader or need high contrast, under Wine: the
// text grows with the DPI, Alt+letter reaches each field, each field,
// button and meter has a name, the form takes the system's colours under
// high contrast, and the system menu offers the sign-out while a sign-in
// is kept.

#include "gui_win32/main_form.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "gui_win32/form_style.h"
#include "platform/desktop_session.h"
#include "platform/secret_store.h"
#include "support/app_fixtures.h"
#include "window_test_support.h"

namespace tavzip {
namespace {

using testing::TSampleInstallation;
using win32::TMainForm;
using win32::TMainFormSettings;

std::unique_ptr<TMainForm> MakeForm(const TSampleInstallation& installation) {
    TMainFormSettings settings;
    settings.ExecutablePath = installation.ProgramPath;
    settings.Clock = [] { return testing::LocalDateTime(2026, 12, 15, 10, 30); };
    auto form = std::make_unique<TMainForm>(std::move(settings));
    form->Show(SW_SHOWNORMAL);
    return form;
}

// Presses key, with Alt held when alt is set, on the keyboard as the user
// does, and lets the window handle the keys.
void Press(TMainForm& form, WORD key, bool alt) {
    std::vector<INPUT> keys;
    const auto add = [&](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(input);
    };
    if (alt) add(VK_MENU, false);
    add(key, false);
    add(key, true);
    if (alt) add(VK_MENU, true);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    for (int i = 0; i < 10; ++i) {
        form.ProcessMessages();
        Sleep(10);
    }
}

// The accessible object a screen reader gets for a window's client area.
struct TAccessibleSeen {
    std::string Name, Value;
    long Role = 0;
};
TAccessibleSeen AccessibleOf(HWND window) {
    TAccessibleSeen seen;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        !object) {
        return seen;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK && text) seen.Name = Utf8Of(std::wstring(text));
    SysFreeString(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK && text) seen.Value = Utf8Of(std::wstring(text));
    SysFreeString(text);
    VARIANT role;
    VariantInit(&role);
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) seen.Role = role.lVal;
    object->Release();
    return seen;
}

// At 96, 144 and 192 DPI the form font is the outline face at 8 points of
// that DPI, and a caption's text grows in proportion (a bitmap face stops
// growing at its largest size: "SCIS ID Number:" kept its 150 % width at
// 200 %).
TEST(MainFormAccessWin32Test, TheTextGrowsWithTheDpi) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    ASSERT_EQ(win32::DpiOf(form->Handle()), 96u);
    const auto width = [&](const char* name) {
        const RECT r = testing::ChildRect(form->Control(name));
        return r.right - r.left;
    };
    const int caption96 = width("Label5");
    const int text96 = width("Label3");
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        RECT suggested{0, 0, 1200, 1000};
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        for (const char* name : {"Label5", "Label3", "edtID", "btnZip", "stbStatus"}) {
            SCOPED_TRACE(name);
            const testing::TFontSeen font = testing::FontOf(form->Control(name));
            testing::ExpectFormFont(font, dpi);
            EXPECT_EQ(font.DrawnBold, FindFormControl(name)->Bold) << "captions are bold";
        }
        // The caption sized to its text: in proportion, give or take a
        // tenth (hinting widens small text more than large).
        const int expected = MulDiv(caption96, dpi, 96);
        EXPECT_NEAR(width("Label5"), expected, expected / 10) << "\"SCIS ID Number:\" at " << dpi << " DPI";
        EXPECT_EQ(width("Label3"), MulDiv(text96, dpi, 96)) << "a fixed-size label";
    }
}

// Each field's caption is the control just before it (which names it to a
// screen reader) and carries a mnemonic that no other control uses;
// Alt+letter moves the keyboard focus into the field, and Tab on from it.
TEST(MainFormAccessWin32Test, AltAndTheCaptionsLetterReachEachField) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    testing::TModalResponder responder;
    form->FormCreate();
    SetForegroundWindow(form->Handle());
    testing::PumpMessages();

    std::multiset<char> letters;
    for (const TFormControl& row : TMainFormDesign::Controls) {
        if (const char letter = win32::MnemonicOf(testing::TextOf(form->Control(row.Name)))) letters.insert(letter);
    }
    for (const char letter : letters) EXPECT_EQ(letters.count(letter), 1u) << "Alt+" << letter << " is taken twice";

    for (const char* field : {"edtID", "edtWeb", "edtData"}) {
        SCOPED_TRACE(field);
        HWND edit = form->Control(field);
        HWND caption = GetWindow(edit, GW_HWNDPREV);
        wchar_t cls[16] = L"";
        GetClassNameW(caption, cls, 16);
        EXPECT_EQ(lstrcmpiW(cls, L"Static"), 0) << "the caption comes just before its field";
        const char letter = win32::MnemonicOf(testing::TextOf(caption));
        ASSERT_NE(letter, 0) << testing::TextOf(caption);
        EXPECT_FALSE(GetWindowLongPtrW(caption, GWL_STYLE) & SS_NOPREFIX) << "the letter is underlined";
        SetFocus(form->Control("btnClose"));
        Press(*form, static_cast<WORD>(std::toupper(static_cast<unsigned char>(letter))), true);
        EXPECT_EQ(GetFocus(), edit) << "Alt+" << letter;
    }
    // Tab walks on from the last field reached, to the folder button.
    Press(*form, VK_TAB, false);
    EXPECT_EQ(GetFocus(), form->Control("btnSFolder")) << "Tab";
    EXPECT_FALSE(form->Closed());
    EXPECT_TRUE(responder.Boxes.empty()) << "no button was pressed";
}

// What a screen reader learns: the folder button by its name, each meter as
// a progress bar named by its caption, with the shown percentage as value.
TEST(MainFormAccessWin32Test, TheFolderButtonAndTheMetersHaveNamesAndTheMetersAreProgressBars) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    const TAccessibleSeen button = AccessibleOf(form->Control("btnSFolder"));
    EXPECT_EQ(button.Name, "Browse for the data folder");
    struct TCase {
        TMeter Meter;
        const char* Name;
        int Percent;
        const char* Value;
    };
    for (const TCase& c : {TCase{TMeter::AbMeter1, "Item Progress", 40, "40%"},
                           TCase{TMeter::AbMeter2, "Archive Progress", 7, "7%"},
                           TCase{TMeter::AbMeter2, "Archive Progress", 100, "0%"}}) {
        SCOPED_TRACE(c.Name);
        form->MeterChanged(c.Meter, c.Percent);
        const TAccessibleSeen meter = AccessibleOf(form->Meter(c.Meter).Handle());
        EXPECT_EQ(meter.Name, c.Name);
        EXPECT_EQ(meter.Role, ROLE_SYSTEM_PROGRESSBAR);
        EXPECT_EQ(meter.Value, c.Value);
    }
    form.reset();
    CoUninitialize();
}

// With high contrast on, the form, its captions and meters take the
// system's colours; turned off again, the designed ones come back. The
// window hears of the change by the system's settings message.
TEST(MainFormAccessWin32Test, HighContrastGivesTheFormTheSystemsColours) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    const auto formColour = [&] {
        HDC dc = GetDC(form->Handle());
        const COLORREF colour = GetPixel(dc, 2, 120);  // the form left of the captions
        ReleaseDC(form->Handle(), dc);
        return colour;
    };
    const auto captionColours = [&] {
        HWND caption = form->Control("Label5");
        HDC dc = GetDC(caption);
        SendMessageW(form->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(caption));
        const std::pair<COLORREF, COLORREF> colours{GetTextColor(dc), GetBkColor(dc)};
        ReleaseDC(caption, dc);
        return colours;
    };
    struct TCase {
        bool HighContrast;
        COLORREF Form, Text, MeterUsed, MeterUnused;
    };
    const TCase cases[] = {
        {true, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_HIGHLIGHT),
         GetSysColor(COLOR_BTNFACE)},
        {false, TMainFormDesign::Color, GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0x80), GetSysColor(COLOR_BTNFACE)},
    };
    ASSERT_NE(cases[0].Form, cases[1].Form) << "the system's face colour is not the sky blue";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.HighContrast ? "on" : "off");
        SetHighContrastAnswer(c.HighContrast);
        SendMessageW(form->Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
        UpdateWindow(form->Handle());
        testing::PumpMessages();
        EXPECT_EQ(formColour(), c.Form);
        EXPECT_EQ(captionColours(), std::make_pair(c.Text, c.Form));
        for (TMeter meter : {TMeter::AbMeter1, TMeter::AbMeter2}) {
            EXPECT_EQ(win32::ColorOf(form->Meter(meter).Meter().UsedColor()), c.MeterUsed);
            EXPECT_EQ(win32::ColorOf(form->Meter(meter).Meter().UnusedColor()), c.MeterUnused);
        }
    }
    SetHighContrastAnswer(std::nullopt);
}

// A window made while high contrast is on starts in the system's colours.
TEST(MainFormAccessWin32Test, AWindowMadeUnderHighContrastStartsInTheSystemsColours) {
    SetHighContrastAnswer(true);
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    SetHighContrastAnswer(std::nullopt);
    EXPECT_EQ(form->Colors().Form, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(win32::ColorOf(form->Meter(TMeter::AbMeter1).Meter().UsedColor()), GetSysColor(COLOR_HIGHLIGHT));
}

// The system menu offers "Sign out of MAILBOX" only while a sign-in is kept
// for the mailbox TAVZip.ini names, looked at each time the menu opens; the
// item asks first, then signs out.
TEST(MainFormAccessWin32Test, TheSystemMenuOffersTheSignOutWhileASignInIsKept) {
    TSampleInstallation installation;
    installation.Drive.WriteFile("Program/TAVZip.ini",
                                 "[SignIn]\r\nProvider=custom\r\nClientId=tavzip-test\r\n"
                                 "Mailbox=office@school.example\r\nAuthorizeUrl=https://id.school.example/authorize\r\n"
                                 "TokenUrl=https://id.school.example/token\r\nScope=mail.send offline_access\r\n");
    const std::string kept = "custom-office@school.example";
    RemoveSecret(kept);
    auto form = MakeForm(installation);
    testing::TModalResponder responder;
    form->FormCreate();
    HMENU menu = GetSystemMenu(form->Handle(), FALSE);
    ASSERT_NE(menu, nullptr);
    const auto itemText = [&]() -> std::string {
        SendMessageW(form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
        wchar_t text[128] = L"";
        if (GetMenuStringW(menu, TMainForm::kSignOutCommand, text, 128, MF_BYCOMMAND) <= 0) return "(none)";
        return Utf8Of(std::wstring(text));
    };
    const int items = GetMenuItemCount(menu);
    EXPECT_EQ(itemText(), "(none)") << "no sign-in kept";

    SaveSecret(kept, "refresh-token");
    EXPECT_EQ(itemText(), "Sign out of office@school.example");
    const int offered = GetMenuItemCount(menu);
    EXPECT_EQ(itemText(), "Sign out of office@school.example");
    EXPECT_EQ(GetMenuItemCount(menu), offered) << "opening the menu again adds nothing";

    // Asked first: No keeps the sign-in, Yes signs out.
    responder.AnswerYes = false;
    SendMessageW(form->Handle(), WM_SYSCOMMAND, TMainForm::kSignOutCommand, 0);
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text.rfind("Sign out of office@school.example", 0), 0u) << responder.Boxes[0].Text;
    EXPECT_TRUE(LoadSecret(kept).has_value());
    responder.AnswerYes = true;
    SendMessageW(form->Handle(), WM_SYSCOMMAND, TMainForm::kSignOutCommand, 0);
    EXPECT_GE(responder.Boxes.size(), 2u);
    EXPECT_FALSE(LoadSecret(kept).has_value()) << "signed out";
    EXPECT_EQ(itemText(), "(none)");
    EXPECT_EQ(GetMenuItemCount(menu), items) << "the item and its separator are gone";
    RemoveSecret(kept);
}

}  // namespace
}  // namespace tavzip
