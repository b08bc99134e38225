// The main window's design, free of any toolkit: the form's size, place,
// font and colour, and per control its name, kind, place and size, text,
// hint, font weight, tab order and state at start.
//
// Both windows build their controls from this table, one control a row in
// the table's order (the order of creation: a later control lies above an
// earlier one, and the Win32 window takes the creation order of the
// controls that take the focus as its tab order, so these stand here in
// tab order). Positions and sizes are client pixels at 96 dots per inch;
// a label without a size takes the size of its text. Every button shows
// its hint as a tooltip; the edit fields carry theirs without showing it.
// What a toolkit adds on its own side (the upper-casing of edtID, the
// folder picture of btnSFolder, the word wrap of the fixed-size labels,
// the status bar's simple panel) stays with that toolkit's window.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/main_window_view.h"
#include "app/meter.h"

namespace tavzip {

enum class TControlKind { ckLabel, ckEdit, ckButton, ckMeter, ckStatusBar };

// One control of the form.
struct TFormControl {
    static constexpr int SizedToText = -1;
    static constexpr int NoTabStop = -1;

    const char* Name;
    TControlKind Kind;
    int Left, Top;
    int Width, Height;  // SizedToText: a label as large as its text
    // The caption or text at design time; null: the upload page address,
    // a setting of the build (see DesignedText).
    const char* Text;
    const char* Hint;
    bool ShowHint;  // the hint is shown as a tooltip
    bool Bold;
    int TabOrder;  // NoTabStop: the control takes no focus
    bool Enabled;  // at start

    constexpr bool SizedByText() const { return Width == SizedToText; }
    // The hint as a tooltip shows it, and as the control only carries it.
    constexpr const char* Tooltip() const { return ShowHint ? Hint : ""; }
    constexpr const char* HiddenHint() const { return ShowHint ? "" : Hint; }
};

// The main window "frmMain".
struct TMainFormDesign {
    static constexpr const char* Name = "frmMain";
    static constexpr int Left = 34, Top = 62;
    static constexpr int ClientWidth = 504, ClientHeight = 414;
    static constexpr TAbColor Color = 0xF0CAA6;  // sky blue
    // The font of the form and of the program's dialogs.
    static constexpr const char* FontName = "MS Sans Serif";
    static constexpr int FontSize = 8;  // points
    // The meters' filled segments, and the rest of a meter.
    static constexpr TAbColor MeterUsedColor = clNavy;
    static constexpr TAbColor MeterUnusedColor = clBtnFace;

    using K = TControlKind;
    static constexpr int Auto = TFormControl::SizedToText;
    static constexpr int None = TFormControl::NoTabStop;
    static constexpr TFormControl Controls[] = {
        // Name, kind, left, top, width, height, text, hint, shown, bold, tab, enabled
        {"Label3", K::ckLabel, 16, 8, 361, 41,
         "This program compresses the files $Details.txt, CAT.DBF and COAUTH.DBF to an archive file for use in the "
         "Tavora Survey. ",
         "", false, false, None, true},
        {"Label4", K::ckLabel, 16, 56, 369, 41,
         "The Send button may then be used to send the archive file in an email to Korvane Support or the Website "
         "button can be used to upload the results.",
         "", false, false, None, true},
        {"Label5", K::ckLabel, 16, 144, Auto, Auto, "SCIS ID Number:", "", false, true, None, true},
        {"edtID", K::ckEdit, 120, 140, 209, 21, "", "Enter SCIS school number", false, false, 0, true},
        {"Label6", K::ckLabel, 16, 176, Auto, Auto, "Website:", "", false, true, None, true},
        {"edtWeb", K::ckEdit, 120, 172, 345, 21, nullptr, "Enter website for uploading results", false, false, 1,
         true},
        {"Label7", K::ckLabel, 16, 208, Auto, Auto, "Data Folder:", "", false, true, None, true},
        {"edtData", K::ckEdit, 120, 204, 345, 21, "", "Enter data folder location", false, false, 2, true},
        {"btnSFolder", K::ckButton, 472, 204, 21, 21, "", "Select the required folder", true, false, 3, true},
        {"btnCheck", K::ckButton, 8, 240, 105, 25, "Check data folder", "Check data folder for details", true, false,
         4, false},
        {"Label8", K::ckLabel, 125, 240, Auto, Auto, "Last backed up on: ", "", false, true, None, true},
        {"lblBU", K::ckLabel, 240, 240, Auto, Auto, "", "", false, false, None, true},
        {"Label9", K::ckLabel, 144, 264, Auto, Auto, "Utilities version: ", "", false, true, None, true},
        {"lblVers", K::ckLabel, 240, 264, Auto, Auto, "f", "", false, false, None, true},
        {"Label1", K::ckLabel, 16, 320, Auto, Auto, "Item Progress", "", false, true, None, true},
        {"AbMeter1", K::ckMeter, 120, 320, 225, 16, "", "", false, false, None, true},
        {"Label2", K::ckLabel, 16, 344, Auto, Auto, "Archive Progress", "", false, true, None, true},
        {"AbMeter2", K::ckMeter, 120, 344, 225, 16, "", "", false, false, None, true},
        {"btnZip", K::ckButton, 411, 8, 75, 25, "&Zip files", "Create archive TAV file", true, false, 5, false},
        {"btnSend", K::ckButton, 410, 40, 75, 25, "&Send", "Send archive TAV file in email to Korvane Support", true,
         false, 6, false},
        {"btnWeb", K::ckButton, 410, 72, 75, 25, "&Website", "Load website", true, false, 7, false},
        {"btnCopy", K::ckButton, 410, 104, 75, 25, "Copy &file", "Copy zip file", true, false, 8, false},
        {"btnClose", K::ckButton, 411, 136, 75, 25, "&Close", "Close the program", true, false, 9, true},
        {"stbStatus", K::ckStatusBar, 0, 395, 504, 19, "", "", false, false, None, true},
    };
};

// How the keyboard and a screen reader reach the controls that show no
// caption of their own. Each field is named by the label before it, whose
// caption carries the field's keyboard letter ("&" before it: Alt and the
// letter moves the focus to the field). The letters are none of the
// buttons' (Z, S, W, F, C). The folder button and the meters get names a
// screen reader reads out; the meters are read as progress bars.
struct TAccessibleControl {
    const char* Name;
    const char* AccessibleName;
    const char* Label;         // the label that names the control, or null
    const char* LabelCaption;  // that label's caption with its keyboard letter
};

inline constexpr TAccessibleControl AccessibleControls[] = {
    {"edtID", "SCIS ID Number", "Label5", "SCIS &ID Number:"},
    {"edtWeb", "Website", "Label6", "We&bsite:"},
    {"edtData", "Data Folder", "Label7", "&Data Folder:"},
    {"btnSFolder", "Browse for the data folder", nullptr, nullptr},
    {"AbMeter1", "Item Progress", "Label1", nullptr},
    {"AbMeter2", "Archive Progress", "Label2", nullptr},
};

// The control named name on the form; null for an unknown name.
const TFormControl* FindFormControl(std::string_view name);
// The row of a control the window logic keeps.
const TFormControl& FormControl(TControl control);
// The names of the controls that take the focus, in tab order.
std::span<const char* const> TabOrder();
// The text a control holds at start: its designed text, or for edtWeb the
// upload page address the program was built with.
std::string DesignedText(const TFormControl& control);

}  // namespace tavzip
