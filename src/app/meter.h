// The progress meter of the windows and the link that feeds it.
//
// A meter link passes a percentage to something that shows it; the meter
// control link (TAbVCLMeterLink) passes it to a meter control of a window. The meter keeps the shown percentage
// (0..99: a finished operation, 100, shows an empty meter) and, whenever it
// changes, repaints at once and lets pending window events through. The
// drawing itself belongs to the window: the meter computes what to draw
// (Picture) and calls its two hooks, which the window fills in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/base_component.h"
#include "archive/meter_link.h"

namespace tavzip {

// Colours as 0x00BBGGRR values; system colours have the high byte 0xFF.
using TAbColor = uint32_t;
constexpr TAbColor clBlack = 0x000000;
constexpr TAbColor clNavy = 0x800000;
constexpr TAbColor clBtnFace = 0xFF00000F;
constexpr TAbColor clBtnShadow = 0xFF000010;
constexpr TAbColor clBtnHighlight = 0xFF000014;

enum TAbMeterOrientation : uint8_t { moHorizontal = 0, moVertical = 1 };
enum TAbBorderStyle : uint8_t { bsNone = 0, bsSingle = 1 };

// A filled rectangle of the meter's client area, right and bottom exclusive.
struct TAbMeterRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TAbMeterRect&) const = default;
};

// Everything a paint of the meter draws, in order: the background, the
// filled segments, and the one-pixel frame when there is one.
struct TAbMeterPicture {
    TAbColor Background = clBtnFace;
    TAbColor SegmentColor = clNavy;
    std::vector<TAbMeterRect> Segments;
    bool HasFrame = false;
    TAbColor FrameTopLeft = clBlack;
    TAbColor FrameBottomRight = clBlack;
};

class TAbCustomMeter : public TAbBaseComponent {
public:
    TAbCustomMeter() = default;

    uint8_t Percent() const { return percent_; }
    // Unchanged value: nothing. Else store it (100 or more as 0), repaint,
    // then process pending window messages.
    void SetPercent(uint8_t value);

    TAbBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TAbBorderStyle value);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value);
    TAbMeterOrientation Orientation() const { return orientation_; }
    // Swaps width and height, then repaints.
    void SetOrientation(TAbMeterOrientation value);
    TAbColor UnusedColor() const { return unusedColor_; }
    void SetUnusedColor(TAbColor value);
    TAbColor UsedColor() const { return usedColor_; }
    void SetUsedColor(TAbColor value);

    int Width = 150;
    int Height = 16;

    // What a paint draws for a client area of w by h pixels.
    TAbMeterPicture Picture(int w, int h) const;

    // Drawing hooks, set by the window: draw the meter now; process the
    // window system's pending messages.
    std::function<void(TAbCustomMeter& meter)> OnRepaint;
    std::function<void()> OnProcessMessages;

protected:
    virtual void Repaint();
    virtual void ProcessMessages();

private:
    uint8_t percent_ = 0;
    TAbBorderStyle borderStyle_ = bsSingle;
    bool ctl3D_ = true;
    TAbMeterOrientation orientation_ = moHorizontal;
    TAbColor unusedColor_ = clBtnFace;
    TAbColor usedColor_ = clNavy;
};

class TAbMeter : public TAbCustomMeter {};

class TAbVCLMeterLink : public TAbMeterLink {
public:
    ~TAbVCLMeterLink() override;
    TAbCustomMeter* Meter() const { return meter_; }
    void SetMeter(TAbCustomMeter* meter);

    void ShowProgress(uint8_t progress) override;
    void ClearProgress() override;

protected:
    void Notification(TAbBaseComponent& component, TAbOperation operation) override;

private:
    TAbCustomMeter* meter_ = nullptr;
};

}  // namespace tavzip
