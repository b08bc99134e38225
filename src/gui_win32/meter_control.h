// The progress meter on screen: a child window that draws a meter control
// (TAbMeter) of the zipper's meter links.
//
// The meter decides what is shown: it keeps the percentage, ignores a value
// it already shows, keeps 100 and above as 0, and computes the picture
// (background, up to nine filled segments of ten, the frame) for the
// window's client size. This window paints that picture with GDI and
// repaints at once when the percentage changes; the main window then lets
// pending messages through. To a screen reader the window is a progress
// bar named name, whose value is the shown percentage
// (meter_accessible.h).
#pragma once

#include <string>

#include "app/meter.h"
#include "platform/windows_api.h"

namespace tavzip::win32 {

class TMeterControl {
public:
    // Creates the meter window named name as a child of parent (the window
    // class is registered on first use).
    TMeterControl(HWND parent, const std::string& name);
    ~TMeterControl();
    TMeterControl(const TMeterControl&) = delete;
    TMeterControl& operator=(const TMeterControl&) = delete;

    HWND Handle() const { return window_; }
    TAbMeter& Meter() { return meter_; }
    void SetPercent(int value) { meter_.SetPercent(static_cast<uint8_t>(value)); }
    int Percent() const { return meter_.Percent(); }
    // Repaints the percentage changes forced; the tests read it.
    int ForcedRepaints() const { return forcedRepaints_; }

    // The window class name ("TAbMeter").
    static const wchar_t* ClassName();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The percentage the meter window shows (0 once its control is gone).
    static int PercentOf(HWND window);
    void Paint(HDC dc);

    HWND window_ = nullptr;
    TAbMeter meter_;
    int forcedRepaints_ = 0;
};

}  // namespace tavzip::win32
