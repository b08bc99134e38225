// The Win32 main window under Wine: its designed layout, and the commands
// driven the way a user drives them (typing into the fields, clicking the
// buttons, answering the message boxes and dialogs), against a library
// installation on drive T:. The cases are those of the Qt window's tests
// where they apply.

#include "gui_win32/main_form.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>

#include "gui_win32/authenticate_dialog.h"
#include "gui_win32/form_style.h"
#include "platform/socket.h"
#include "support/app_fixtures.h"
#include "window_test_support.h"

namespace tavzip {
namespace {

using testing::ButtonOf;
using testing::FindTreeItem;
using testing::SelectInBrowser;
using testing::TModalResponder;
using testing::TreeItemText;
using testing::TRunnerMailServer;
using testing::TSampleInstallation;
using testing::TStatusWatch;
using win32::TMainForm;
using win32::TMainFormSettings;

// A window over a sample installation on T:, its program in T:\Program\,
// its clock at 15 December 2026 10:30.
class MainFormWin32Test : public ::testing::Test {
protected:
    // Builds a form over the sample installation with its clock fixed at 2026-12-15 10:30, so
    // archive names and dates come out the same on every run. It is shown with SW_SHOWNOACTIVATE,
    // which does not activate it. Tests that need the keyboard focus build and show their own form
    // instead.
    std::unique_ptr<TMainForm> MakeForm(const TSampleInstallation& installation, TShell* shell = nullptr) {
        TMainFormSettings settings;
        settings.ExecutablePath = installation.ProgramPath;
        settings.Clock = [] { return testing::LocalDateTime(2026, 12, 15, 10, 30); };
        // A null shell is the default. Only the website test passes a fake one, so that it can
        // record the opened address and set the result.
        settings.Shell = shell;
        auto form = std::make_unique<TMainForm>(std::move(settings));
        form->Show(SW_SHOWNOACTIVATE);
        return form;
    }
    static bool Enabled(TMainForm& form, const char* name) { return IsWindowEnabled(form.Control(name)) != FALSE; }
    // A caption as it reads, without the "&" that marks its mnemonic.
    static std::string WithoutMnemonic(std::string caption) {
        // Only the first "&" is erased. A caption holding "&&" would keep one of them, and a
        // caption with no "&" comes back unchanged.
        if (const size_t at = caption.find('&'); at != std::string::npos) caption.erase(at, 1);
        return caption;
    }
    static std::string Text(TMainForm& form, const char* name) { return testing::TextOf(form.Control(name)); }
};

// Each control as the form's design has it (the design's numbers are
// pinned by main_form_design_test).
TEST_F(MainFormWin32Test, ControlsSitWhereTheFormPutsThemWithCaptionsHintsAndFonts) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);  // before FormCreate: the designed state
    ASSERT_EQ(win32::DpiOf(form->Handle()), 96u) << "the table is the 96 DPI layout";
    // Walks every row of the design table in turn. SCOPED_TRACE names the row in any failure,
    // because one form has many controls.
    for (const TFormControl& row : TMainFormDesign::Controls) {
        SCOPED_TRACE(row.Name);
        HWND w = form->Control(row.Name);
        ASSERT_NE(w, nullptr);
        const RECT r = testing::ChildRect(w);
        EXPECT_EQ(r.left, row.Left);
        EXPECT_EQ(r.top, row.Top);
        // Fixed rows must match the designed width and height exactly. Rows sized by their text
        // are measured instead, with the label's own font and text, so their width follows that
        // font.
        if (!row.SizedByText()) {
            EXPECT_EQ(r.right - r.left, row.Width);
            EXPECT_EQ(r.bottom - r.top, row.Height);
        } else {
            // The label's prefix setting goes to the measurement: with SS_NOPREFIX clear, the "&"
            // is processed as a mnemonic mark rather than drawn.
            const bool mnemonic = !(GetWindowLongPtrW(w, GWL_STYLE) & SS_NOPREFIX);
            const SIZE text = win32::TextExtent(w, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)),
                                                WideOf(testing::TextOf(w)), mnemonic);
            EXPECT_EQ(r.right - r.left, text.cx) << "label sized to its text";
            EXPECT_GT(r.bottom - r.top, 0);
        }
        // The designed text, a caption with its mnemonic; the folder button
        // and the meters hold the names a screen reader gives them.
        if (row.Kind == TControlKind::ckMeter) {
            // (&row)[-1] reads the table row just before the meter, so a meter row must never come
            // first in the table. The meter's window text is that caption's designed text, which
            // is the name a screen reader gives it.
            EXPECT_EQ(testing::TextOf(w), DesignedText((&row)[-1])) << "named by the caption before it";
        } else if (std::string_view(row.Name) == "btnSFolder") {
            EXPECT_EQ(testing::TextOf(w), "Browse for the data folder") << "the name both windows give it";
        } else {
            // The mnemonic marks are stripped from both sides, so only the visible text has to
            // match.
            EXPECT_EQ(WithoutMnemonic(testing::TextOf(w)), WithoutMnemonic(DesignedText(row)));
        }
        EXPECT_EQ(testing::TooltipOf(form->Tooltips(), form->Handle(), w), row.Tooltip());
        EXPECT_EQ(form->Hint(row.Name), row.Hint);
        const testing::TFontSeen font = testing::FontOf(w);
        // Meters are left out of the font check; only the other controls must carry the 96 DPI
        // form font and the designed boldness.
        if (row.Kind != TControlKind::ckMeter) {
            testing::ExpectFormFont(font, 96);
            EXPECT_EQ(font.Bold, row.Bold);
        }
        EXPECT_EQ(IsWindowEnabled(w) != FALSE, row.Enabled) << "at start";
    }
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, TMainFormDesign::ClientWidth);
    EXPECT_EQ(client.bottom, TMainFormDesign::ClientHeight);
    RECT frame;
    GetWindowRect(form->Handle(), &frame);
    EXPECT_EQ(frame.left, TMainFormDesign::Left);
    EXPECT_EQ(frame.top, TMainFormDesign::Top);
    const LONG_PTR style = GetWindowLongPtrW(form->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "single fixed border";
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(GetWindowLongPtrW(form->Control("edtID"), GWL_STYLE) & ES_UPPERCASE);
    LOGBRUSH brush{};
    // The class background brush is read back as a LOGBRUSH, so its colour can be compared with
    // the designed form colour.
    GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(form->Handle(), GCLP_HBRBACKGROUND)), sizeof(brush), &brush);
    EXPECT_EQ(brush.lbColor, TMainFormDesign::Color) << "sky blue";
    EXPECT_EQ(testing::TextOf(form->Handle()), "TAV Zip");
    // The folder button must hold an icon image, not text alone; BM_GETIMAGE returns null when
    // there is none.
    EXPECT_TRUE(SendMessageW(form->Control("btnSFolder"), BM_GETIMAGE, IMAGE_ICON, 0)) << "folder picture";
    EXPECT_TRUE(SendMessageW(form->Control("stbStatus"), SB_ISSIMPLE, 0, 0)) << "one simple text panel";
    for (TMeter meter : {TMeter::AbMeter1, TMeter::AbMeter2}) {
        EXPECT_EQ(form->Meter(meter).Meter().UsedColor(), TMainFormDesign::MeterUsedColor);
        EXPECT_EQ(form->Meter(meter).Meter().UnusedColor(), TMainFormDesign::MeterUnusedColor);
    }
}

// A move to a screen of 144 DPI lays the form out again at one and a half
// times the designed sizes (halves rounded up), with the font made for that
// DPI.
TEST_F(MainFormWin32Test, AScreenOfAnotherDpiScalesTheForm) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    // The suggested rectangle is what WM_DPICHANGED would normally bring. The form lays itself out
    // from the new DPI, and the numbers below are checked against that layout.
    RECT suggested{100, 100, 900, 800};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    const RECT zip = testing::ChildRect(form->Control("btnZip"));
    // At 1.5 times with halves rounded up, 617, 113 and 38 come from 411 (616.5), 75 (112.5) and
    // 25 (37.5) at 96 DPI, and the top 12 comes from 8.
    EXPECT_EQ(zip.left, 617);
    EXPECT_EQ(zip.top, 12);
    EXPECT_EQ(zip.right - zip.left, 113);
    EXPECT_EQ(zip.bottom - zip.top, 38);
    const RECT status = testing::ChildRect(form->Control("stbStatus"));
    // The status bar's top of 593 is 395 times 1.5, which is 592.5 rounded up. The client width of
    // 756 is 504 times 1.5.
    EXPECT_EQ(status.top, 593);
    EXPECT_EQ(status.right - status.left, 756);
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, 756);
    // Eight points at 144 DPI is 8 × 144 / 72 = 16 pixels. The negative LOGFONT height asks for
    // that character height, not the cell height.
    EXPECT_EQ(testing::FontOf(form->Control("Label5")).Height, -16);
    EXPECT_TRUE(testing::FontOf(form->Control("Label5")).Bold);
}

TEST_F(MainFormWin32Test, TabOrderRunsFromTheSciSIdToClose) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    const std::vector<std::string> designed(TabOrder().begin(), TabOrder().end());
    std::vector<std::string> order;
    // Walks the children in z-order, which is the order dialog navigation uses. It keeps only tab
    // stops that carry a designed name, so the list shows the order those named stops are met in.
    for (HWND w = GetWindow(form->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP)) continue;
        for (const std::string& name : designed) {
            if (form->Control(name) == w) order.push_back(name);
        }
    }
    EXPECT_EQ(order, designed);
    // The dialog keys walk it: Tab from the SCIS ID field reaches the website field.
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), form->Control(designed[0]), FALSE), form->Control(designed[1]));
}

// The meters paint the meter's picture: ten segments of 21 pixels on the
// 225-pixel meter, the sunken frame around them.
TEST_F(MainFormWin32Test, TheMetersPaintTheirSegmentsAndFrame) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    win32::TMeterControl& meter = form->Meter(TMeter::AbMeter1);
    struct TCase {
        int Percent;
        int Filled;
    };
    // The cases show the filled count is the percentage divided by ten, rounded down: 95 gives 9,
    // not 10, 30 gives 3 and 9 gives 0. At 100 the meter shows no segment at all.
    for (const TCase& c : {TCase{95, 9}, TCase{100, 0}, TCase{9, 0}, TCase{30, 3}}) {
        SCOPED_TRACE(c.Percent);
        form->MeterChanged(TMeter::AbMeter1, c.Percent);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // The 225 by 16 bitmap has the meter's client size. WM_PRINTCLIENT paints into it off
        // screen, so the pixels can be read without the window being visible.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 225, 16);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(meter.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        int filled = 0;
        for (int i = 0; i < 10; ++i) {
            // The segments are 21 pixels wide and start every 23 pixels after the one-pixel frame.
            // Segment i starts at 1 + 23i, and +10 is its middle, so segment 9's middle is at x =
            // 218.
            if (GetPixel(dc, 1 + i * 23 + 10, 8) == RGB(0, 0, 0x80)) ++filled;  // the middle of segment i
        }
        EXPECT_EQ(filled, c.Filled);
        EXPECT_EQ(GetPixel(dc, 0, 8), GetSysColor(COLOR_BTNSHADOW)) << "frame, left";
        EXPECT_EQ(GetPixel(dc, 224, 8), GetSysColor(COLOR_BTNHIGHLIGHT)) << "frame, right";
        // The tenth segment is filled only when Filled is 10, which no case reaches, so here it
        // must always show the button-face colour.
        EXPECT_EQ(GetPixel(dc, 1 + 9 * 23 + 10, 8), c.Filled == 10 ? RGB(0, 0, 0x80) : GetSysColor(COLOR_BTNFACE));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    const int repaints = meter.ForcedRepaints();
    form->MeterChanged(TMeter::AbMeter1, 30);
    // The last case already set 30. Setting 30 again must not force a repaint, so repeated
    // progress calls with an unchanged value cost nothing.
    EXPECT_EQ(meter.ForcedRepaints(), repaints) << "the shown percentage again: no repaint";
}

TEST_F(MainFormWin32Test, TypingAnIdCheckingAndZippingShowTheirStatesInTheWindow) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    // FormCreate puts the version and build after the plain "TAV Zip" that the designed form
    // carries in its caption.
    EXPECT_EQ(testing::TextOf(form->Handle()), "TAV Zip  (1.3.3.0)  (example build)");
    EXPECT_EQ(Text(*form, "edtData"), "T:\\Pelmark");
    EXPECT_EQ(Text(*form, "lblBU"), "14 December 2026 at 16:45");
    EXPECT_EQ(Text(*form, "lblVers"), "6.2.0.14");
    EXPECT_TRUE(Enabled(*form, "btnCheck"));
    EXPECT_FALSE(Enabled(*form, "btnZip"));
    EXPECT_TRUE(responder.Boxes.empty());

    testing::TypeText(form->Control("edtID"), "ab12");
    // The edit's ES_UPPERCASE style (checked in the layout test) turns "ab12" into "AB12", and the
    // logic's ScisId gets the upper-cased text.
    EXPECT_EQ(Text(*form, "edtID"), "AB12") << "the field upper-cases its input";
    EXPECT_EQ(form->Logic().ScisId, "AB12");
    // Typing an ID enables Zip but not Send, because Send needs an archive to exist first.
    EXPECT_TRUE(Enabled(*form, "btnZip"));
    EXPECT_FALSE(Enabled(*form, "btnSend"));

    // The watch records every status text with whether the hourglass was showing at that moment.
    // The checks after the command can then tell what was shown while it ran from what is left
    // once it has finished.
    TStatusWatch watch(*form);
    testing::Click(form->Control("btnCheck"));
    ASSERT_FALSE(watch.Moments.empty());
    EXPECT_EQ(watch.Moments.front().Text, "Checking data folder");
    EXPECT_TRUE(watch.Moments.front().Hourglass);
    // Once Check is done, the status text is empty again and the wait cursor is gone. The backup
    // date label keeps the value FormCreate's check put there.
    EXPECT_EQ(form->StatusBarText(), "");
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(Text(*form, "lblBU"), "14 December 2026 at 16:45");

    watch.Moments.clear();
    testing::Click(form->Control("btnZip"));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Title, "TAV Zip");
    EXPECT_FALSE(responder.Boxes[0].HasIcon);
    // The archive name is "TAV", the SCIS ID, a dash and the clock as yymmddhhmm. The fixed
    // 2026-12-15 10:30 gives 2612151030, so ID AB12 gives TAVAB12-2612151030.ZIP.
    EXPECT_EQ(responder.Boxes[0].Text, "Archive T:\\Program\\TAVAB12-2612151030.ZIP created successfully.");
    std::set<std::string> texts;
    bool hourglass = true;
    for (const auto& m : watch.Moments) {
        if (m.Text.empty()) continue;
        texts.insert(m.Text);
        // Empty status texts are skipped. Every non-empty one must have been shown with the
        // hourglass.
        hourglass = hourglass && m.Hourglass;
    }
    EXPECT_TRUE(texts.count("Compressing file T:\\Pelmark\\Backup\\$Details.txt"));
    EXPECT_TRUE(texts.count("Compressing file T:\\Pelmark\\Backup\\COAUTH.DBF"));
    EXPECT_TRUE(hourglass) << "the hourglass while the command runs";
    // The two meters together must have been forced to repaint at least once while the archive was
    // made.
    EXPECT_GT(form->Meter(TMeter::AbMeter1).ForcedRepaints() + form->Meter(TMeter::AbMeter2).ForcedRepaints(), 0);

    // Afterwards: cursor, status and meters restored, the archive listed.
    EXPECT_EQ(form->StatusBarText(), "");
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(form->Meter(TMeter::AbMeter1).Percent(), 0);
    EXPECT_EQ(form->Meter(TMeter::AbMeter2).Percent(), 0);
    EXPECT_TRUE(Enabled(*form, "btnWeb"));
    EXPECT_TRUE(Enabled(*form, "btnCopy"));
    EXPECT_TRUE(Enabled(*form, "btnSend")) << "mail is configured";
    const std::string zip = testing::ReadHostFile(installation.Drive.HostPath("Program/TAVAB12-2612151030.ZIP"));
    // The archive file on the host must start with the four bytes every ZIP file starts with.
    EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
}

TEST_F(MainFormWin32Test, AMissingFileIsReportedAndEmptiesTheDataField) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->Control("edtID"), "7");
    ASSERT_TRUE(Enabled(*form, "btnZip"));

    // Deleting COAUTH.DBF from the host folder makes the next check fail. The box must then name
    // the file by its T: path.
    DeleteFileW(WideOf(installation.Drive.HostPath("Pelmark/COAUTH.DBF")).c_str());
    testing::Click(form->Control("btnCheck"));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, "Unable to locate file T:\\Pelmark\\COAUTH.DBF");
    EXPECT_EQ(responder.Boxes[0].Title, "TAV Zip");
    // A failed check empties the data field and the backup date, and disables both Check and Zip,
    // until a new folder is given.
    EXPECT_EQ(Text(*form, "edtData"), "");
    EXPECT_EQ(Text(*form, "lblBU"), "");
    EXPECT_FALSE(Enabled(*form, "btnCheck"));
    EXPECT_FALSE(Enabled(*form, "btnZip"));
    EXPECT_EQ(form->StatusBarText(), "");

    // Blanks typed into the data field enable Check again.
    testing::TypeText(form->Control("edtData"), "  ");
    EXPECT_TRUE(Enabled(*form, "btnCheck"));
}

TEST_F(MainFormWin32Test, UnconfiguredMailIsReportedWithAnEmptyLineBetweenTheSentences) {
    TSampleInstallation installation;
    // PELEDIT.INI is rewritten with mail left unconfigured. FormCreate then shows its one box
    // before any command runs.
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("", 25, "", 0));
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text,
              "Send Mail has not been configured!\r\n\r\nTo enable sending mail, run Utilities and go to "
              "Setup/Send Mail Setup.");
}

// The keyboard focus starts in the SCIS ID field, as the program starts the
// window (created and checked, then shown), and comes back after a message
// box to the control that had it, the SCIS ID field at first.
TEST_F(MainFormWin32Test, TheSciSIdFieldHasTheFocusAtStartAndAfterAMessageBox) {
    TSampleInstallation installation;
    // With CAT.DBF gone, FormCreate's own check fails and shows a box before the window is shown.
    // The focus at start is therefore checked after a box as well.
    DeleteFileW(WideOf(installation.Drive.HostPath("Pelmark/CAT.DBF")).c_str());
    TMainFormSettings settings;
    settings.ExecutablePath = installation.ProgramPath;
    settings.Clock = [] { return testing::LocalDateTime(2026, 12, 15, 10, 30); };
    TMainForm form(std::move(settings));
    TModalResponder responder;
    form.FormCreate();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    // Shown after FormCreate, the order the program itself uses. SetForegroundWindow and the pump
    // let the window take the focus it chose.
    form.Show(SW_SHOWNORMAL);
    SetForegroundWindow(form.Handle());
    testing::PumpMessages();
    EXPECT_EQ(GetFocus(), form.Control("edtID")) << "at start";

    // A check that fails shows a box and disables the Check button the click
    // gave the focus to: the focus comes back to the field.
    installation.Write();
    testing::TypeText(form.Control("edtData"), "T:\\Pelmark");
    DeleteFileW(WideOf(installation.Drive.HostPath("Pelmark/CAT.DBF")).c_str());
    testing::Click(form.Control("btnCheck"));
    ASSERT_EQ(responder.Boxes.size(), 2u);
    testing::PumpMessages();
    EXPECT_EQ(GetFocus(), form.Control("edtID")) << "after a message box";

    // The focus the user moved elsewhere is kept across a box the same way
    // (a check run from the keyboard, say)...
    installation.Write();
    SetFocus(form.Control("edtWeb"));
    testing::TypeText(form.Control("edtData"), "T:\\Pelmark");
    installation.Drive.WriteFile("Pelmark/Backup/$Details.txt", "School\r\n2026\r\n");
    // Calling btnCheckClick directly runs the check without a click. The focus stays on the
    // website field, which is the case of a check started from the keyboard.
    form.Logic().btnCheckClick();
    ASSERT_EQ(responder.Boxes.size(), 3u);
    EXPECT_EQ(responder.Boxes[2].Text, "The backup date in file T:\\Pelmark\\Backup\\$Details.txt is not a valid date "
                                       "(the second line must begin with yyyymmdd).");
    testing::PumpMessages();
    EXPECT_EQ(GetFocus(), form.Control("edtWeb"));
    // ...and a button clicked with the mouse, which takes the focus, has it
    // again after its box.
    testing::Click(form.Control("btnCheck"));
    ASSERT_EQ(responder.Boxes.size(), 4u);
    testing::PumpMessages();
    EXPECT_EQ(GetFocus(), form.Control("btnCheck"));
}

TEST_F(MainFormWin32Test, ClicksAndCloseDuringAnArchiveRunWaitForIt) {
    TSampleInstallation installation;
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->Control("edtID"), "X1");

    // While CAT.DBF is compressed: a second archive run, a check, and
    // closing the window, by the button and by the frame.
    int clicksDuringRun = 0;
    TStatusWatch watch(*form);
    // OnText runs for each status text. The guard acts only on the first text naming CAT.DBF and
    // only once, so the clicks happen in the middle of the run and are not repeated by later
    // texts.
    watch.OnText = [&](const std::string& text) {
        if (text.find("CAT.DBF") == std::string::npos || clicksDuringRun > 0) return;
        ++clicksDuringRun;
        testing::Click(form->Control("btnZip"));
        testing::Click(form->Control("btnCheck"));
        testing::Click(form->Control("btnClose"));
        // WM_CLOSE stands for the frame's close button, besides the Close button above it. Neither
        // may close the window while the archive is still being made.
        SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(form->Closed()) << "close waits for the running command";
    };
    testing::Click(form->Control("btnZip"));

    EXPECT_EQ(clicksDuringRun, 1);
    // The second Zip click and the Check click made during the run show no box of their own. Only
    // the first run reports.
    ASSERT_EQ(responder.Boxes.size(), 1u) << "only the first run reports";
    EXPECT_EQ(responder.Boxes[0].Text, "Archive T:\\Program\\TAVX1-2612151030.ZIP created successfully.");
    EXPECT_TRUE(form->Closed()) << "the held-back close happened after the run";
}

TEST_F(MainFormWin32Test, TheFolderBrowserShowsSelectionsInTheStatusBarAndStartsAtTheLastFolder) {
    TSampleInstallation installation;
    // A second installation the drive scan does not find. It can only be reached through the
    // browser, so any change of the data folder must come from the selection.
    installation.Write("Schools/Library");  // a second installation the drive scan does not find
    auto form = MakeForm(installation);
    std::vector<std::string> statusWhileOpen;
    std::string startedAt;
    int opening = 0;
    // The responder runs for each modal window. The opening counter lets the first opening choose
    // two folders and press OK, and the second opening press Cancel.
    TModalResponder responder([&](HWND modal) {
        EXPECT_EQ(testing::TextOf(modal), "Select folder containing Korvane data") << "the title says what for";
        EXPECT_EQ(GetWindow(modal, GW_OWNER), form->Handle()) << "owned by the main window";
        // The status text at the moment the browser opens shows which folder it starts on. It is
        // read again at the second opening.
        startedAt = form->StatusBarText();
        if (++opening == 1) {
            for (const char* folder : {"T:\\Schools", "T:\\Schools\\Library"}) {
                SelectInBrowser(modal, form->Browser(), folder);
                statusWhileOpen.push_back(form->StatusBarText());
            }
            testing::Click(ButtonOf(modal, IDOK));
        } else {
            testing::Click(ButtonOf(modal, IDCANCEL));
        }
    });
    form->FormCreate();
    ASSERT_EQ(Text(*form, "edtData"), "T:\\Pelmark");

    testing::Click(form->Control("btnSFolder"));
    EXPECT_EQ(statusWhileOpen,
              std::vector<std::string>({"T:\\Schools", "T:\\Schools\\Library"}));
    EXPECT_EQ(Text(*form, "edtData"), "T:\\Schools\\Library");
    // The logic keeps the chosen folder with a trailing backslash, while the field shows it
    // without one.
    EXPECT_EQ(form->Logic().Installation().DataFolder, "T:\\Schools\\Library\\");
    EXPECT_EQ(Text(*form, "lblBU"), "14 December 2026 at 16:45") << "the check ran";

    // The next opening starts on the folder chosen last; cancelling clears
    // the status text and changes nothing else.
    testing::Click(form->Control("btnSFolder"));
    EXPECT_EQ(opening, 2);
    // The second opening starts where the first one ended, not at the folder the drive scan found.
    EXPECT_EQ(startedAt, "T:\\Schools\\Library");
    EXPECT_EQ(form->StatusBarText(), "");
    EXPECT_EQ(Text(*form, "edtData"), "T:\\Schools\\Library");
    EXPECT_TRUE(responder.Boxes.empty());
}

// An item of the tree that is no file-system folder (the computer that
// holds the drives) has no path: the browser ignores it, so the status bar
// and the selected folder keep the last folder, as in the Qt browser.
TEST_F(MainFormWin32Test, TheFolderBrowserIgnoresItemsWithoutAFileSystemPath) {
    TSampleInstallation installation;
    installation.Drive.MakeFolder("Copies");
    auto form = MakeForm(installation);
    std::wstring computer, selected;
    std::string statusAfter, folderAfter;
    TModalResponder responder([&](HWND modal) {
        SelectInBrowser(modal, form->Browser(), "T:\\Copies");
        // The tree view inside the browser dialog is found by its class. Each step is guarded, so
        // if an item is missing, computer stays empty and the assertion below reports it.
        const HWND tree = FindWindowExW(modal, nullptr, WC_TREEVIEWW, nullptr);
        const HTREEITEM drive = tree ? FindTreeItem(tree, nullptr, L"(T:)", true) : nullptr;
        // The parent of the drive item is the item for the computer that holds the drives. It has
        // no file-system path.
        const auto parent = drive ? reinterpret_cast<HTREEITEM>(SendMessageW(
                                        tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(drive)))
                                  : nullptr;
        if (parent) {
            computer = TreeItemText(tree, parent);
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(parent));
            testing::PumpMessages();
            // The caret item is read back to prove that the tree really moved to the item without
            // a path.
            selected = TreeItemText(
                tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)));
        }
        statusAfter = form->StatusBarText();
        folderAfter = form->Browser().SelectedFolder;
        testing::Click(ButtonOf(modal, IDCANCEL));
    });
    form->FormCreate();
    testing::Click(form->Control("btnSFolder"));
    ASSERT_FALSE(computer.empty()) << "the drive's item has a parent in the tree";
    EXPECT_EQ(selected, computer) << "the tree moved to the item without a path";
    // The status text and the selected folder still hold T:\Copies from before the move, because
    // the browser ignores the item without a path.
    EXPECT_EQ(statusAfter, "T:\\Copies");
    EXPECT_EQ(folderAfter, "T:\\Copies");
}

TEST_F(MainFormWin32Test, CopyFilePicksTheFolderInTheBrowserAndKeepsItInTheStatusBar) {
    TSampleInstallation installation;
    installation.Drive.MakeFolder("Copies");
    auto form = MakeForm(installation);
    TModalResponder responder([&](HWND modal) {
        EXPECT_EQ(testing::TextOf(modal), "Select folder to copy zip file to") << "the title says what for";
        SelectInBrowser(modal, form->Browser(), "T:\\Copies");
        testing::Click(ButtonOf(modal, IDOK));
    });
    form->FormCreate();
    testing::TypeText(form->Control("edtID"), "C3");
    testing::Click(form->Control("btnZip"));
    ASSERT_TRUE(Enabled(*form, "btnCopy"));
    // The box that reported the Zip run is cleared, so only the Copy command's box is counted.
    responder.Boxes.clear();

    testing::Click(form->Control("btnCopy"));
    // The browser's additional text is the purpose shown in its title, which differs between Copy
    // and the folder button.
    EXPECT_EQ(form->Browser().AdditionalText, "Select folder to copy zip file to");
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text,
              "File T:\\Program\\TAVC3-2612151030.ZIP copied successfully to T:\\Copies\\TAVC3-2612151030.ZIP");
    EXPECT_EQ(form->StatusBarText(), "T:\\Copies");
    // The copy must equal the original byte for byte. Both are read from the host folders behind
    // drive T:.
    EXPECT_EQ(testing::ReadHostFile(installation.Drive.HostPath("Copies/TAVC3-2612151030.ZIP")),
              testing::ReadHostFile(installation.Drive.HostPath("Program/TAVC3-2612151030.ZIP")));
}

TEST_F(MainFormWin32Test, TheWebsiteButtonReportsShellErrorsInABoxCaptionedError) {
    TSampleInstallation installation;
    testing::TFakeShell shell;
    // A shell result of 2 is the file-not-found code. The website button must show it as "Error:
    // File not found" in a box captioned Error, with no icon.
    shell.Result = 2;
    auto form = MakeForm(installation, &shell);
    TModalResponder responder;
    form->FormCreate();
    testing::TypeText(form->Control("edtID"), "W9");
    testing::Click(form->Control("btnZip"));
    ASSERT_TRUE(Enabled(*form, "btnWeb"));
    responder.Boxes.clear();

    testing::Click(form->Control("btnWeb"));
    ASSERT_EQ(shell.Opened.size(), 1u);
    // The website button opens this address through the shell, exactly once.
    EXPECT_EQ(shell.Opened[0], "https://survey.example.com/upload?action=tavupload");
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Title, "Error");
    EXPECT_EQ(responder.Boxes[0].Text, "Error: File not found");
    EXPECT_FALSE(responder.Boxes[0].HasIcon);
}

// Mail through the authentication dialog to Debian's aiosmtpd, which the
// test run starts with the login librarian / s3cret.
TEST_F(MainFormWin32Test, SendAsksForALoginThroughTheDialogAndMailsTheNewestArchive) {
    const TRunnerMailServer server;
    ASSERT_NE(server.Port, 0) << "the run starts aiosmtpd and names it in TAVZIP_AIOSMTPD_PORT and _OUT";
    TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI",
                                 TSampleInstallation::Settings("127.0.0.1", server.Port, "library@school.example", 1));
    auto form = MakeForm(installation);
    bool cancelFirst = true;
    // The same handler serves both Send clicks. While cancelFirst is set, it only checks the
    // dialog's starting state and then posts Escape, which cancels the dialog.
    TModalResponder responder([&](HWND modal) {
        using win32::TfrmAuthenticate;
        EXPECT_EQ(testing::TextOf(modal), "Mail Authentication");
        HWND user = GetDlgItem(modal, TfrmAuthenticate::idUser);
        HWND password = GetDlgItem(modal, TfrmAuthenticate::idPassword);
        HWND ok = GetDlgItem(modal, IDOK);
        EXPECT_EQ(GetFocus(), user);
        EXPECT_FALSE(IsWindowEnabled(form->Handle())) << "the main window waits for the dialog";
        // OK starts disabled. It is still disabled after the user name and is enabled only once
        // the password is typed as well.
        EXPECT_FALSE(IsWindowEnabled(ok));
        if (cancelFirst) {
            PostMessageW(user, WM_KEYDOWN, VK_ESCAPE, 0);  // Escape is Cancel
            return;
        }
        testing::TypeText(user, "librarian");
        EXPECT_FALSE(IsWindowEnabled(ok));
        testing::TypeText(password, "s3cret");
        EXPECT_TRUE(IsWindowEnabled(ok));
        EXPECT_EQ(testing::TextOf(password), "s3cret");
        // The password field hides what is typed behind "*", though its text holds the real
        // password.
        EXPECT_EQ(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), '*');
        testing::Click(ok);
    });
    form->FormCreate();
    testing::TypeText(form->Control("edtID"), "M5");
    testing::Click(form->Control("btnZip"));
    ASSERT_TRUE(Enabled(*form, "btnSend"));
    responder.Boxes.clear();

    testing::Click(form->Control("btnSend"));  // cancelled: nothing sent, nothing shown
    // The cancelled send opened the dialog once, showed no box, left the status empty and enabled
    // the main window again.
    EXPECT_EQ(responder.ModalTitles.size(), 1u);
    EXPECT_TRUE(responder.Boxes.empty());
    EXPECT_EQ(form->StatusBarText(), "");
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));

    cancelFirst = false;
    testing::Click(form->Control("btnSend"));
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Text, "Email has been sent!");
    EXPECT_EQ(form->StatusBarText(), "");
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    // Summary(1) is the record of the first message the server received. Its subject, its
    // authentication and its attachment name are looked for in it.
    const std::string summary = server.Summary(1);
    EXPECT_NE(summary.find("header Subject: TAV Data from Harbour View School\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("authenticated: yes\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("attachment_name: TAVM5-2612151030.ZIP\n"), std::string::npos) << summary;
    // The attachment the server saved must equal the archive on drive T:, so the newest archive is
    // the one that was mailed.
    EXPECT_EQ(testing::ReadHostFile(server.Folder + "\\1.attachment"),
              testing::ReadHostFile(installation.Drive.HostPath("Program/TAVM5-2612151030.ZIP")));
}

// While the window waits on a server that never greets (a listener whose
// connections nobody accepts) it stays alive: timers run, and closing it
// asks whether to stop the send. Yes drops the connection at once, says so
// and closes the window; No lets the send go on to the read limit.
TEST_F(MainFormWin32Test, ClosingTheWindowWhileItSendsAsksWhetherToStop) {
    // The same steps run twice: once answering Yes to stop, and once answering No to let the send
    // run on.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "go on");
        TTcpSocket listener;
        // Port 0 lets the system choose a free port, which LocalPort then reports. The listener
        // never accepts, so a connection is made but no greeting ever comes.
        listener.Listen("127.0.0.1", 0, 4);
        TSampleInstallation installation;
        installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", listener.LocalPort(),
                                                                                          "library@school.example", 0));
        auto form = MakeForm(installation);
        TModalResponder responder;
        responder.AnswerYes = stop;
        form->FormCreate();
        testing::TypeText(form->Control("edtID"), "M5");
        testing::Click(form->Control("btnZip"));
        ASSERT_TRUE(Enabled(*form, "btnSend"));
        responder.Boxes.clear();
        // The read limit is shortened, so the No case ends with a read timeout soon after the
        // question is answered.
        form->Logic().SMTP().ReadTimeout = 1500;

        std::string statusWhileWaiting;
        const DWORD started = GetTickCount();
        testing::TSampler closer([&] {
            // Fires once, after 400 ms and only while the logic reports a send in progress. It
            // keeps the status text of that moment and posts WM_CLOSE, as the frame's close button
            // would.
            if (statusWhileWaiting.empty() && GetTickCount() - started > 400 && form->Logic().Sending()) {
                statusWhileWaiting = form->StatusBarText();
                PostMessageW(form->Handle(), WM_CLOSE, 0, 0);  // the frame's close button
            }
        });
        testing::Click(form->Control("btnSend"));
        testing::PumpMessages();
        EXPECT_EQ(statusWhileWaiting, "Please wait.");
        // Two boxes come: first the question, with an icon, then either the stop message or the
        // timeout error naming the host and port.
        ASSERT_EQ(responder.Boxes.size(), 2u);
        EXPECT_EQ(responder.Boxes[0].Text, "The archive is still being sent.\r\n\r\nStop sending it? Nothing is delivered then.");
        EXPECT_TRUE(responder.Boxes[0].HasIcon);
        EXPECT_EQ(responder.Boxes[1].Text,
                  stop ? "Sending was stopped."
                       : "Unable to send email. ERROR: Read timed out. (127.0.0.1 port " +
                             std::to_string(listener.LocalPort()) + ")");
        // Only Yes closes the window. With No, the send fails on its own and the status text is
        // cleared.
        EXPECT_EQ(form->Closed(), stop);
        if (!stop) {
            EXPECT_EQ(form->StatusBarText(), "");
        }
    }
}

// The window's send beside the command line's on the same message, for the
// record: TAVZIP_SEND_TIMING_MB names the archive's size in MiB. Reports the
// times and never fails on them (skipped without the variable).
TEST_F(MainFormWin32Test, SendTimingBesideTheCommandLine) {
    const std::string megabytes = testing::TSendTiming::MegabytesAsked();
    // The test runs only when the variable names a size, so normal runs skip it.
    if (megabytes.empty()) GTEST_SKIP() << "TAVZIP_SEND_TIMING_MB is not set";
    const TRunnerMailServer server;
    ASSERT_NE(server.Port, 0);
    TSampleInstallation installation;
    installation.Drive.WriteFile("Pelmark/PELEDIT.INI", TSampleInstallation::Settings("127.0.0.1", server.Port,
                                                                                      "library@school.example", 0));
    testing::TSendTiming::WriteArchive(installation, megabytes);
    auto form = MakeForm(installation);
    TModalResponder responder;
    form->FormCreate();
    // A second form of the same installation, with the same fixed clock, is created through the
    // harness. Its btnSendClick is called directly instead of clicking a button.
    testing::TWindowHarness console(installation, testing::LocalDateTime(2026, 12, 15, 10, 30));
    console.Form->FormCreate();
    testing::TSendTiming::Run(megabytes, [&] { testing::Click(form->Control("btnSend")); },
                              [&] { console.Form->btnSendClick(); });
    // Every box either send showed must be the success message. The measured times themselves are
    // only reported and never checked.
    for (const auto& box : responder.Boxes) EXPECT_EQ(box.Text, "Email has been sent!");
}

}  // namespace
}  // namespace tavzip
