// Helpers of the Win32 window tests: typing into and clicking native
// controls, reading them back, and a responder that answers the modal
// windows a command opens (message boxes, the authentication dialog, the
// folder browser) while the command waits in their message loop.
//
// The responder polls on a thread timer, which every message loop of the
// thread dispatches, the modal ones included.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/windows_api.h"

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
// The face name, height and weight of the font a control draws with.
struct TFontSeen {
    std::string Face;
    int Height = 0;
    bool Bold = false;
};
TFontSeen FontOf(HWND control);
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

}  // namespace tavzip::testing
