// Helpers of the Win32 window tests: typing into and clicking native
// controls, reading them back, a responder that answers the modal windows
// a command opens (message boxes, the authentication dialog, the folder
// browser) while the command waits in their message loop, a watch on the
// main window's status bar, the folder browser's tree driven as a user
// drives it, and the mail server the test run starts.
//
// The responder polls on a thread timer, which every message loop of the
// thread dispatches, the modal ones included.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/folder_browser.h"
#include "gui_win32/main_form.h"
#include "platform/windows_api.h"

#include <commctrl.h>  // after the Windows API it builds on

namespace tavzip::testing {

// The text of a window, as UTF-8.
std::string TextOf(HWND window);
// Types text into a control character by character (WM_CHAR), as the
// keyboard would.
void TypeText(HWND control, const std::string& text);
// Clicks a button (BM_CLICK).
void Click(HWND button);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);
// The face name, height and weight of the font a control draws with, as
// asked for, and the face the system drew it with: its name, whether it is
// an outline face, its em height in pixels, whether it is bold.
struct TFontSeen {
    std::string Face;
    int Height = 0;
    bool Bold = false;
    std::string DrawnFace;
    bool Outline = false;
    int EmHeight = 0;
    bool DrawnBold = false;
};
TFontSeen FontOf(HWND control);
// Expects the form font at dpi: an outline face of the designed face's
// metrics ("Microsoft Sans Serif", the designed face, or Tahoma where the
// system has neither as outlines), drawn as asked, 8 points high at dpi.
void ExpectFormFont(const TFontSeen& font, int dpi);
// The tooltip text a tooltip window holds for a control of owner; empty
// when it holds none.
std::string TooltipOf(HWND tooltips, HWND owner, HWND control);

// A message box as the responder saw it.
struct TSeenBox {
    std::string Title;
    std::string Text;
    bool HasIcon = false;
};

class TModalResponder {
public:
    // onModal gets every modal window that is not a message box, by
    // caption; it must close it (or it is cancelled after it returns).
    explicit TModalResponder(std::function<void(HWND)> onModal = {});
    ~TModalResponder();
    TModalResponder(const TModalResponder&) = delete;
    TModalResponder& operator=(const TModalResponder&) = delete;

    std::vector<TSeenBox> Boxes;
    std::vector<std::string> ModalTitles;  // every other modal window, in order
    bool AnswerYes = true;                 // the button a question box gets

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Poll();

    UINT_PTR timer_ = 0;
    HWND handled_ = nullptr;
    bool polling_ = false;
    std::function<void(HWND)> onModal_;
};

// Calls sample on every tick of a thread timer while alive (a window's
// state seen from inside a running command's message processing).
class TSampler {
public:
    explicit TSampler(std::function<void()> sample);
    ~TSampler();
    TSampler(const TSampler&) = delete;
    TSampler& operator=(const TSampler&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    UINT_PTR timer_ = 0;
    std::function<void()> sample_;
};

// Lets the thread handle what is pending.
void PumpMessages();

// Records every text the main window's status bar is given, with what the
// window showed at that moment; runs a hook on each.
class TStatusWatch {
public:
    struct TMoment {
        std::string Text;
        bool Hourglass = false;
        int Meter1 = 0, Meter2 = 0;
    };
    explicit TStatusWatch(win32::TMainForm& form);
    ~TStatusWatch();
    TStatusWatch(const TStatusWatch&) = delete;
    TStatusWatch& operator=(const TStatusWatch&) = delete;
    std::vector<TMoment> Moments;
    std::function<void(const std::string&)> OnText;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    win32::TMainForm& form_;
};

// A dialog's button by its identifier (IDOK, IDCANCEL).
HWND ButtonOf(HWND dialog, int id);
// The text of a tree item.
std::wstring TreeItemText(HWND tree, HTREEITEM item);
// The tree item whose text is text (or ends with it, for a drive's "Label
// (T:)"), among parent's children (the whole tree's top when parent is
// null); with deep set, also among the items already shown below them (no
// branch is opened for it).
HTREEITEM FindTreeItem(HWND tree, HTREEITEM parent, const std::wstring& text, bool deep);
// Clicks folder ("T:\A\B") in the browser's tree: the drive's item
// ("(T:)"), then each folder below it, opening the branches on the way.
void ClickInTree(HWND tree, const std::string& folder);
// Selects folder in the shell's browser. The browser's own message
// (BFFM_SETSELECTIONW) goes by parsed names, and on a loaded machine Wine's
// browser now and then never selects a folder below the one selected; so
// the attempts alternate between that message and a click on the folder's
// item in the tree, which the browser reports the same way, until the
// browser reports the folder (state.SelectedFolder) or 15 s have passed.
void SelectInBrowser(HWND browser, const TStBrowser& state, const std::string& folder);

// The aiosmtpd server the test run started on the Linux side: its port
// and the folder it writes what it receives to (N.summary, N.attachment).
// Port is 0 when the run started none.
struct TRunnerMailServer {
    int Port = 0;
    std::string Folder;
    TRunnerMailServer();
    // The summary of the index-th message received (from 1), waiting up to
    // ten seconds for it to be written.
    std::string Summary(int index) const;
};

}  // namespace tavzip::testing
