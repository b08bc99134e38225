// The main window's design against the numbers and texts the program must
// show. Both windows build their controls from the design and their tests
// compare each window with it; this test holds the design itself.

#include "app/main_form_design.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace tavzip {
namespace {

// Expected values for one control, written out apart from TFormControl so that each design value
// is stated twice and a change to the design table must be matched here.
struct TLayoutRow {
    const char* Name;
    TControlKind Kind;
    // A width of -1 must go with SizedByText() being true, as the loop below checks; for example
    // Label5 is -1 wide and sized by its text, while edtID is 209 wide and is not.
    int Left, Top, Width, Height;  // -1: sized to the text
    const char* Text;
    const char* Tip;   // tooltip shown (buttons)
    // Compared with HiddenHint(), while Tip is compared with Tooltip(); the test below requires
    // that only buttons show their hint.
    const char* Hint;  // hint set but not shown (edits)
    bool Bold;
    bool Enabled;  // at start
};

using K = TControlKind;

// In the order of creation.
const TLayoutRow kMainLayout[] = {
    {"Label3", K::ckLabel, 16, 8, 361, 41,
     "This program compresses the files $Details.txt, CAT.DBF and COAUTH.DBF to an archive file for use in the "
     "Tavora Survey. ", "", "", false, true},
    {"Label4", K::ckLabel, 16, 56, 369, 41,
     "The Send button may then be used to send the archive file in an email to Korvane Support or the Website "
     "button can be used to upload the results.", "", "", false, true},
    {"Label5", K::ckLabel, 16, 144, -1, -1, "SCIS ID Number:", "", "", true, true},
    {"edtID", K::ckEdit, 120, 140, 209, 21, "", "", "Enter SCIS school number", false, true},
    {"Label6", K::ckLabel, 16, 176, -1, -1, "Website:", "", "", true, true},
    {"edtWeb", K::ckEdit, 120, 172, 345, 21, "https://survey.example.com/upload?action=tavupload", "",
     "Enter website for uploading results", false, true},
    {"Label7", K::ckLabel, 16, 208, -1, -1, "Data Folder:", "", "", true, true},
    {"edtData", K::ckEdit, 120, 204, 345, 21, "", "", "Enter data folder location", false, true},
    {"btnSFolder", K::ckButton, 472, 204, 21, 21, "", "Select the required folder", "", false, true},
    {"btnCheck", K::ckButton, 8, 240, 105, 25, "Check data folder", "Check data folder for details", "", false, false},
    {"Label8", K::ckLabel, 125, 240, -1, -1, "Last backed up on: ", "", "", true, true},
    {"lblBU", K::ckLabel, 240, 240, -1, -1, "", "", "", false, true},
    {"Label9", K::ckLabel, 144, 264, -1, -1, "Utilities version: ", "", "", true, true},
    {"lblVers", K::ckLabel, 240, 264, -1, -1, "f", "", "", false, true},
    {"Label1", K::ckLabel, 16, 320, -1, -1, "Item Progress", "", "", true, true},
    {"AbMeter1", K::ckMeter, 120, 320, 225, 16, "", "", "", false, true},
    {"Label2", K::ckLabel, 16, 344, -1, -1, "Archive Progress", "", "", true, true},
    {"AbMeter2", K::ckMeter, 120, 344, 225, 16, "", "", "", false, true},
    {"btnZip", K::ckButton, 411, 8, 75, 25, "&Zip files", "Create archive TAV file", "", false, false},
    {"btnSend", K::ckButton, 410, 40, 75, 25, "&Send", "Send archive TAV file in email to Korvane Support", "", false,
     false},
    {"btnWeb", K::ckButton, 410, 72, 75, 25, "&Website", "Load website", "", false, false},
    {"btnCopy", K::ckButton, 410, 104, 75, 25, "Copy &file", "Copy zip file", "", false, false},
    {"btnClose", K::ckButton, 411, 136, 75, 25, "&Close", "Close the program", "", false, true},
    {"stbStatus", K::ckStatusBar, 0, 395, 504, 19, "", "", "", false, true},
};

// The ten tab stops in tab order; the tab-order test checks both TabOrder() and the order of these
// names in the design table against this list.
const std::vector<std::string> kTabOrder = {"edtID",    "edtWeb",  "edtData", "btnSFolder", "btnCheck",
                                            "btnZip",   "btnSend", "btnWeb",  "btnCopy",    "btnClose"};

// Rows are compared by index, so a control moved in the design table fails on the first row that
// is out of place, and the trace names the row that was expected there.
TEST(MainFormDesignTest, EveryControlHasItsPlaceSizeTextHintAndStateAtStart) {
    // ASSERT rather than EXPECT, so the loop below never indexes past the end of the shorter
    // array.
    ASSERT_EQ(std::size(TMainFormDesign::Controls), std::size(kMainLayout));
    for (size_t i = 0; i < std::size(kMainLayout); ++i) {
        const TLayoutRow& want = kMainLayout[i];
        const TFormControl& row = TMainFormDesign::Controls[i];
        // Tags every failure inside this iteration with the expected control name.
        SCOPED_TRACE(want.Name);
        EXPECT_STREQ(row.Name, want.Name) << "created in this order";
        EXPECT_EQ(row.Kind, want.Kind);
        EXPECT_EQ(row.Left, want.Left);
        EXPECT_EQ(row.Top, want.Top);
        EXPECT_EQ(row.Width, want.Width);
        EXPECT_EQ(row.Height, want.Height);
        EXPECT_EQ(row.SizedByText(), want.Width < 0);
        EXPECT_EQ(DesignedText(row), want.Text);
        // EXPECT_STREQ treats a null pointer and "" as different, so Tooltip() and HiddenHint()
        // must return an empty string, not null, for controls that have none.
        EXPECT_STREQ(row.Tooltip(), want.Tip);
        EXPECT_STREQ(row.HiddenHint(), want.Hint);
        EXPECT_EQ(row.Bold, want.Bold);
        EXPECT_EQ(row.Enabled, want.Enabled);
        // Checks pointer identity: the lookup must return the row inside TMainFormDesign::Controls
        // itself, not a copy of it.
        EXPECT_EQ(FindFormControl(want.Name), &row);
        // Only labels take the size of their text; every button shows its
        // hint, every edit field only carries it.
        if (row.SizedByText()) {
            EXPECT_EQ(row.Kind, K::ckLabel);
        }
        if (row.Kind == K::ckButton || row.Kind == K::ckEdit) {
            EXPECT_EQ(row.ShowHint, row.Kind == K::ckButton);
        }
    }
    // An unknown name and the empty name both yield nullptr rather than some default row.
    EXPECT_EQ(FindFormControl("Label10"), nullptr);
    EXPECT_EQ(FindFormControl(""), nullptr);
}

TEST(MainFormDesignTest, TheFormHasItsSizePlaceFontAndColours) {
    EXPECT_STREQ(TMainFormDesign::Name, "frmMain");
    EXPECT_EQ(TMainFormDesign::Left, 34);
    EXPECT_EQ(TMainFormDesign::Top, 62);
    EXPECT_EQ(TMainFormDesign::ClientWidth, 504);
    EXPECT_EQ(TMainFormDesign::ClientHeight, 414);
    // Windows COLORREF layout: the low byte A6 is red, CA is green and F0 is blue.
    EXPECT_EQ(TMainFormDesign::Color, 0xF0CAA6u) << "sky blue, 0x00BBGGRR";
    EXPECT_STREQ(TMainFormDesign::FontName, "MS Sans Serif");
    EXPECT_EQ(TMainFormDesign::FontSize, 8);
    EXPECT_EQ(TMainFormDesign::MeterUsedColor, clNavy);
    EXPECT_EQ(TMainFormDesign::MeterUnusedColor, clBtnFace);
    // The status bar spans the client area's foot.
    const TFormControl& bar = *FindFormControl("stbStatus");
    EXPECT_EQ(bar.Left, 0);
    EXPECT_EQ(bar.Width, TMainFormDesign::ClientWidth);
    EXPECT_EQ(bar.Top + bar.Height, TMainFormDesign::ClientHeight);
}

// The Win32 window takes the order of creation as its tab order: the tab
// stops must stand in the table in tab order.
TEST(MainFormDesignTest, TabOrderRunsFromTheSciSIdToCloseInTheOrderOfCreation) {
    // The names from TabOrder() are copied into strings so the comparison is by content rather
    // than by pointer.
    std::vector<std::string> order(TabOrder().begin(), TabOrder().end());
    EXPECT_EQ(order, kTabOrder);
    std::vector<std::string> created;
    std::set<int> positions;
    for (const TFormControl& row : TMainFormDesign::Controls) {
        // Any control outside the tab order must be a display-only kind; an edit or button without
        // a tab stop fails here.
        if (row.TabOrder == TFormControl::NoTabStop) {
            EXPECT_TRUE(row.Kind == K::ckLabel || row.Kind == K::ckMeter || row.Kind == K::ckStatusBar) << row.Name;
            continue;
        }
        EXPECT_TRUE(row.Kind == K::ckEdit || row.Kind == K::ckButton) << row.Name;
        // Names are collected in table order, so equality with kTabOrder proves that the order of
        // creation is the tab order.
        created.push_back(row.Name);
        positions.insert(row.TabOrder);
    }
    EXPECT_EQ(created, kTabOrder);
    // Ten distinct positions with a minimum of 0 and a maximum of 9 can only be exactly 0 to 9, so
    // there are no gaps and no duplicates.
    EXPECT_EQ(positions.size(), kTabOrder.size()) << "no position twice";
    EXPECT_EQ(*positions.begin(), 0);
    EXPECT_EQ(*positions.rbegin(), static_cast<int>(kTabOrder.size()) - 1);
}

// Every control the window logic keeps is on the form under its name.
TEST(MainFormDesignTest, TheLogicsControlsAreOnTheForm) {
    for (int i = 0; i < kControlCount; ++i) {
        const auto control = static_cast<TControl>(i);
        EXPECT_STREQ(FormControl(control).Name, ControlName(control));
    }
}

// The labels' keyboard letters: each caption is the designed one with an
// "&" before a letter of it, the label stands just before its field, and no
// two letters clash, among themselves or with a button's.
TEST(MainFormDesignTest, FieldLabelsCarryKeyboardLettersThatClashWithNothing) {
    // Button letters are collected first, in upper case; insert().second is false for a letter
    // already taken, which flags a clash.
    std::set<char> letters;
    for (const TFormControl& row : TMainFormDesign::Controls) {
        const std::string text = row.Text ? row.Text : "";
        const size_t amp = text.find('&');
        if (row.Kind == TControlKind::ckButton && amp != std::string::npos)
            EXPECT_TRUE(letters.insert(static_cast<char>(std::toupper(text[amp + 1]))).second) << row.Name;
    }
    // Zip, Send, Website, Copy (the F of "&file") and Close carry a letter; "Check data folder"
    // has no "&", so it adds none.
    ASSERT_EQ(letters.size(), 5u) << "Z, S, W, F, C";
    int labelled = 0;
    for (const TAccessibleControl& control : AccessibleControls) {
        SCOPED_TRACE(control.Name);
        const TFormControl* row = FindFormControl(control.Name);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(std::string(control.AccessibleName), "");
        // Controls without a label caption only have to exist and carry a non-empty accessible
        // name.
        if (!control.LabelCaption) continue;
        ++labelled;
        EXPECT_EQ(row->Kind, TControlKind::ckEdit);
        const TFormControl* label = FindFormControl(control.Label);
        ASSERT_NE(label, nullptr);
        // Pointer arithmetic over the design table: the label's row must sit immediately before
        // the field's row, as Label5 does before edtID.
        EXPECT_EQ(label + 1, row) << "the label comes just before its field";
        std::string caption = control.LabelCaption;
        const size_t amp = caption.find('&');
        ASSERT_NE(amp, std::string::npos);
        // Guarantees a character after the "&", so the index below stays within the caption.
        ASSERT_LT(amp + 1, caption.size());
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(caption[amp + 1])));
        EXPECT_TRUE(letters.insert(static_cast<char>(std::toupper(caption[amp + 1]))).second) << "letter clashes";
        caption.erase(amp, 1);
        // With the "&" removed, the caption must equal the designed text, for example "SCIS ID
        // Number:" for Label5.
        EXPECT_EQ(caption, label->Text) << "the designed caption, but for the letter's mark";
        // The accessible name is the caption minus its last character, so "SCIS ID Number:" must
        // give "SCIS ID Number".
        EXPECT_EQ(caption.substr(0, caption.size() - 1), control.AccessibleName) << "named as its label reads";
    }
    // edtID, edtWeb and edtData are the three fields that have labels.
    EXPECT_EQ(labelled, 3) << "the three fields";
}

}  // namespace
}  // namespace tavzip
