// Look shared by the program's Win32 windows: the colours they name, the
// form font, scaling of the designed pixel geometry to the screen's DPI,
// and the text conversions at the wide window functions.
//
// The windows were designed at 96 dots per inch; every position and size
// is multiplied by dpi / 96, and the form font of 8 points is made for the
// window's DPI. The designed face "MS Sans Serif" is a bitmap face of a few
// fixed sizes, whose text would stay small on a screen of 200 %; the form
// font is an outline face of near its metrics instead ("Microsoft Sans
// Serif" on Windows, see FormFontFace), so the text grows with the
// controls. The program declares itself per-monitor
// DPI aware in its manifest, so a window moved to a screen of another DPI
// is laid out again at that DPI.
#pragma once

#include <string>
#include <vector>

#include "app/main_form_design.h"
#include "app/meter.h"
#include "platform/windows_api.h"

namespace tavzip::win32 {

// Sky blue of the main window's background.
constexpr COLORREF kSkyBlue = TMainFormDesign::Color;  // both 0x00BBGGRR

// The meter colour that stands for system colour index (COLOR_HIGHLIGHT),
// as clBtnFace stands for COLOR_BTNFACE.
constexpr TAbColor SystemColor(int index) { return 0xFF000000u | static_cast<TAbColor>(index); }
// The COLORREF of a meter colour: system colours (button face, shadow,
// highlight, any SystemColor) from the system, others are already
// 0x00BBGGRR values.
COLORREF ColorOf(TAbColor color);

// The colours the main window paints with. The designed ones (sky-blue
// form, navy meters) unless the user asked for high contrast: then the
// system's own, which the user's scheme chose to be readable together.
struct TFormColors {
    COLORREF Form;       // the form's background, behind the labels
    COLORREF Text;       // the labels' text
    TAbColor MeterUsed;  // a meter's filled segments
    TAbColor MeterUnused;
};
TFormColors FormColors(bool highContrast);

// The DPI a window is shown at (96 before per-monitor support).
UINT DpiOf(HWND window);
// A designed length at dpi.
inline int Scaled(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), 96); }

// The face of the form font: the first of "Microsoft Sans Serif", the
// designed face and "Tahoma" that the system has as outlines.
const std::wstring& FormFontFace();
// The form font at dpi, optionally bold; the caller deletes it.
HFONT CreateFormFont(UINT dpi, bool bold = false);
// A large bold monospace outline font of points at dpi, for text a user
// copies by eye letter by letter (a sign-in code); the caller deletes it.
HFONT CreateCodeFont(UINT dpi, int points);

// Sizes a top-level window so that its client area is width x height.
void SetClientSize(HWND window, int left, int top, int width, int height, UINT dpi);

// Gives a dialog a client area of the designed width x height at dpi,
// centred on the screen's work area.
void CentreDialog(HWND dialog, int width, int height, UINT dpi);
// The same for a client area of width x height pixels.
void CentreDialogClient(HWND dialog, int width, int height);

// A visible child control of dialog at the designed position and size,
// scaled to dpi, with font.
HWND MakeDialogControl(HWND dialog, HFONT font, UINT dpi, const wchar_t* cls, const wchar_t* text, DWORD style,
                       DWORD exStyle, int id, int x, int y, int cx, int cy);

// The text of a window, and of a message box text: a lone CR (the
// program's line break) becomes CR LF, which the window system breaks.
std::string WindowText(HWND window);
std::wstring MessageBoxText(const std::string& text);

// The size of text drawn with font on window's screen; with mnemonic set,
// as a label draws it, whose "&" underlines the next letter.
SIZE TextExtent(HWND window, HFONT font, const std::wstring& text, bool mnemonic = false);

// The height of text drawn with font on window's screen, broken into lines
// of at most width pixels: at blanks, and inside a word longer than a line
// (an address) where an edit field breaks it.
int WrappedTextHeight(HWND window, HFONT font, const std::wstring& text, int width);

// Puts text on the clipboard as the window's; false when the clipboard
// could not be had.
bool CopyToClipboard(HWND window, const std::string& text);

// caption with its mnemonic: an "&" before letter (either case), where it
// first begins a word, else where it first stands. A caption that already
// carries an "&" keeps its own; one without the letter stays as it is.
std::string WithMnemonic(const std::string& caption, char letter);
// The letter an "&" marks in caption, lower-cased; 0 when none.
char MnemonicOf(const std::string& caption);

// An in-memory dialog template with a caption and no controls; the dialog
// sizes and fills itself when it initialises.
std::vector<DWORD> EmptyDialogTemplate(const wchar_t* caption);

// Disables the thread's visible, enabled windows while it lives, as a
// modal window of the program does, and enables them again at its end.
class TThreadWindowsDisabled {
public:
    TThreadWindowsDisabled();
    ~TThreadWindowsDisabled();
    TThreadWindowsDisabled(const TThreadWindowsDisabled&) = delete;
    TThreadWindowsDisabled& operator=(const TThreadWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM data);
    std::vector<HWND> disabled_;
};

}  // namespace tavzip::win32
