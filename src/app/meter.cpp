/*
 * Carries out the meter's setters, its picture and its link to a meter control. Each setter
 * ignores an unchanged value and otherwise stores it and repaints through the window's hook. A
 * percentage change also lets pending window messages through. The link registers for the meter's
 * free notification, so a destroyed meter is dropped rather than fed.
 */
#include "app/meter.h"

#include <utility>

namespace tavzip {

void TAbCustomMeter::SetPercent(uint8_t value) {
    // An unchanged percentage neither repaints nor processes messages, so a repeated report does
    // not let window input through again.
    if (value == percent_) return;
    percent_ = value >= 100 ? 0 : value;
    Repaint();
    ProcessMessages();
}

void TAbCustomMeter::SetBorderStyle(TAbBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Repaint();
}

void TAbCustomMeter::SetCtl3D(bool value) {
    if (value == ctl3D_) return;
    ctl3D_ = value;
    Repaint();
}

void TAbCustomMeter::SetOrientation(TAbMeterOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    // Swapping keeps the meter's long side along the new orientation: 150 by 16 becomes 16 by 150.
    std::swap(Width, Height);
    Repaint();
}

void TAbCustomMeter::SetUnusedColor(TAbColor value) {
    if (value == unusedColor_) return;
    unusedColor_ = value;
    Repaint();
}

void TAbCustomMeter::SetUsedColor(TAbColor value) {
    if (value == usedColor_) return;
    usedColor_ = value;
    Repaint();
}

// Ten segments at most, one per full ten percent. Horizontal segments are
// s = (w - 19) div 10 + 1 wide with a 2-pixel gap from x = 1; vertical ones
// s = (h - 10) div 10 + 1 high, 1 pixel apart, growing up from the bottom.
TAbMeterPicture TAbCustomMeter::Picture(int w, int h) const {
    TAbMeterPicture picture;
    picture.Background = unusedColor_;
    picture.SegmentColor = usedColor_;
    // Only full tens count: 57 percent fills 5 segments, and 9 percent fills none.
    const int filled = percent_ / 10;
    for (int i = 0; i < filled; ++i) {
        if (orientation_ == moHorizontal) {
            const int s = (w - 19) / 10 + 1;
            const int left = 1 + i * (s + 2);
            picture.Segments.push_back({left, 1, left + s, h - 1});
        } else {
            const int s = (h - 10) / 10 + 1;
            const int bottom = h - 1 - i * (s + 1);
            picture.Segments.push_back({2, bottom - s, w - 2, bottom});
        }
    }
    picture.HasFrame = borderStyle_ != bsNone;
    picture.FrameTopLeft = ctl3D_ ? clBtnShadow : clBlack;
    picture.FrameBottomRight = ctl3D_ ? clBtnHighlight : clBlack;
    return picture;
}

void TAbCustomMeter::Repaint() {
    if (OnRepaint) OnRepaint(*this);
}

void TAbCustomMeter::ProcessMessages() {
    if (OnProcessMessages) OnProcessMessages();
}

TAbVCLMeterLink::~TAbVCLMeterLink() {
    // Unregistering keeps a meter that outlives this link from notifying it after it is gone.
    if (meter_) meter_->RemoveFreeNotification(this);
}

void TAbVCLMeterLink::SetMeter(TAbCustomMeter* meter) {
    // The old meter is unregistered before the new one is taken, so only one meter can notify this
    // link.
    if (meter_) meter_->RemoveFreeNotification(this);
    meter_ = meter;
    if (meter_) meter_->FreeNotification(this);
}

void TAbVCLMeterLink::ShowProgress(uint8_t progress) {
    if (meter_) meter_->SetPercent(progress);
}

void TAbVCLMeterLink::ClearProgress() {
    if (meter_) meter_->SetPercent(0);
}

void TAbVCLMeterLink::Notification(TAbBaseComponent& component, TAbOperation operation) {
    // Once the meter is freed the pointer is cleared, so ShowProgress and ClearProgress then do
    // nothing.
    if (operation == opRemove && &component == meter_) meter_ = nullptr;
}

}  // namespace tavzip
