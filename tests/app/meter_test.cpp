/*
 * Tests the progress meter: the percentages it accepts, how its picture splits the bar into tenth
 * segments in either orientation, and that it repaints and pumps messages only when the shown
 * value changes. It also checks that a meter link and a zipper drop their pointers to objects
 * destroyed before them. CountingMeter replaces both drawing hooks with counters.
 */
#include "app/meter.h"

#include <gtest/gtest.h>

#include <memory>

#include "archive/zipper.h"

namespace tavzip {
namespace {

// A meter whose drawing hooks count what the window would do.
struct CountingMeter : TAbMeter {
    CountingMeter() {
        OnRepaint = [this](TAbCustomMeter&) { ++repaints; };
        OnProcessMessages = [this] { ++messagePumps; };
    }
    int repaints = 0;
    int messagePumps = 0;
};

TEST(Meter, PercentRuleAndRepaintOnlyOnChange) {
    CountingMeter meter;
    meter.Width = 225;
    struct Step {
        int value;
        int shown;
        int segments;
    };
    // Values above 99 show as 0, and segments are tenths: 95 gives 9, 9 gives 0 and 10 gives 1.
    for (const Step& s : {Step{95, 95, 9}, Step{9, 9, 0}, Step{100, 0, 0}, Step{10, 10, 1}, Step{255, 0, 0}}) {
        meter.SetPercent(static_cast<uint8_t>(s.value));
        EXPECT_EQ(meter.Percent(), s.shown) << s.value;
        EXPECT_EQ(meter.Picture(meter.Width, meter.Height).Segments.size(), static_cast<size_t>(s.segments)) << s.value;
    }
    // Each of the five values differed from the one shown before it, so each caused one repaint
    // and one message pump.
    EXPECT_EQ(meter.repaints, 5);
    EXPECT_EQ(meter.messagePumps, 5);
    meter.SetPercent(0);  // shown already
    EXPECT_EQ(meter.repaints, 5);
    EXPECT_EQ(meter.messagePumps, 5);
}

TEST(Meter, SegmentGeometry) {
    TAbMeter meter;
    meter.SetPercent(30);
    const TAbMeterPicture h = meter.Picture(225, 16);  // s = 21 on the window's meters
    ASSERT_EQ(h.Segments.size(), 3u);
    // Each segment is 21 wide and each step is 23, so segment 2 starts at 1 + 2 × 23 = 47.
    EXPECT_EQ(h.Segments[0], (TAbMeterRect{1, 1, 22, 15}));
    EXPECT_EQ(h.Segments[2], (TAbMeterRect{47, 1, 68, 15}));
    EXPECT_TRUE(h.HasFrame);
    EXPECT_EQ(h.FrameTopLeft, clBtnShadow);
    EXPECT_EQ(h.Background, clBtnFace);
    EXPECT_EQ(h.SegmentColor, clNavy);

    meter.SetOrientation(moVertical);
    EXPECT_EQ(meter.Width, 16);
    EXPECT_EQ(meter.Height, 150);
    const TAbMeterPicture v = meter.Picture(16, 150);  // s = 15
    ASSERT_EQ(v.Segments.size(), 3u);
    // Vertical segments fill upward from the bottom edge at 149, each one 16 higher than the last.
    EXPECT_EQ(v.Segments[0], (TAbMeterRect{2, 134, 14, 149}));
    EXPECT_EQ(v.Segments[1], (TAbMeterRect{2, 118, 14, 133}));
    meter.SetCtl3D(false);
    meter.SetBorderStyle(bsNone);
    EXPECT_FALSE(meter.Picture(16, 150).HasFrame);
}

TEST(MeterLink, ForgetsDestroyedMeterAndZipperForgetsDestroyedLink) {
    TAbZipper zipper;
    auto link = std::make_unique<TAbVCLMeterLink>();
    {
        TAbMeter meter;
        link->SetMeter(&meter);
        link->ShowProgress(40);
        EXPECT_EQ(meter.Percent(), 40);
        link->ClearProgress();
        EXPECT_EQ(meter.Percent(), 0);
    }
    // The meter's destruction cleared the link's pointer to it, so later progress calls reach no
    // meter.
    EXPECT_EQ(link->Meter(), nullptr);
    link->ShowProgress(50);  // no meter: nothing happens
    zipper.SetItemProgressMeter(link.get());
    zipper.SetArchiveProgressMeter(link.get());
    // Destroying the link clears both of the zipper's meter references.
    link.reset();
    EXPECT_EQ(zipper.ItemProgressMeter(), nullptr);
    EXPECT_EQ(zipper.ArchiveProgressMeter(), nullptr);
}

}  // namespace
}  // namespace tavzip
