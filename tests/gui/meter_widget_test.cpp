// The progress meter on screen: the pixels it paints for a percentage, its
// frame, and that only a changed percentage repaints and lets events in.

#include "gui/meter_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include "gui_test_support.h"

namespace tavzip {
namespace {

// Each test gets a fresh 225 by 16 meter that paints its used segments navy; the application
// member is declared first so that it exists before the meter is constructed.
class MeterWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        meter.resize(225, 16);
        meter.Meter().SetUsedColor(clNavy);
    }
    QImage Paint() { return meter.grab().toImage(); }
    // Number of navy segments along the meter's middle row.
    int NavyRuns(const QImage& image) {
        // Counts runs, not navy pixels: each segment is a block of navy columns followed by a
        // face-coloured gap, so 30 percent gives three runs.
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < image.width(); ++x) {
            // The middle row is y = 8 for the 16-pixel height, clear of the frame's top and bottom
            // rows.
            const bool navy = image.pixelColor(x, image.height() / 2) == QColor(0, 0, 128);
            if (navy && !inside) ++runs;
            inside = navy;
        }
        return runs;
    }
    QApplication& app = testing::TestApplication();  // before any widget
    TMeterWidget meter;
};

TEST_F(MeterWidgetTest, PaintsOneSegmentForEachFullTenPercent) {
    const struct {
        int Percent;
        int Segments;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {55, 5}, {95, 9}, {99, 9}, {100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Percent);
        // Every case uses the same meter, and each percentage differs from the one before it, so
        // every case repaints.
        meter.SetPercent(c.Percent);
        EXPECT_EQ(NavyRuns(Paint()), c.Segments);
    }
}

TEST_F(MeterWidgetTest, SegmentsAreTwentyOnePixelsWideTwoApartInsideASunkenFrame) {
    meter.SetPercent(30);
    const QImage image = Paint();
    const QColor navy(0, 0, 128);
    const QColor face = meter.palette().color(QPalette::Button);
    const int y = 8;
    // Segment i covers x = 1 + 23 i .. 21 + 23 i.
    for (int i = 0; i < 3; ++i) {
        // For each segment, its first and last columns are navy and the next column is face; for i
        // = 2 these are x = 47, 67 and 68.
        EXPECT_EQ(image.pixel(1 + 23 * i, y), QColor(navy).rgb()) << i;
        EXPECT_EQ(image.pixel(21 + 23 * i, y), QColor(navy).rgb()) << i;
        EXPECT_EQ(image.pixel(22 + 23 * i, y), QColor(face).rgb()) << i;
    }
    // x = 70 is where a fourth segment would begin, so at 30 percent it stays face.
    EXPECT_EQ(image.pixel(70, y), QColor(face).rgb());
    EXPECT_EQ(image.pixel(5, 1), QColor(navy).rgb()) << "from y = 1";
    EXPECT_EQ(image.pixel(5, 14), QColor(navy).rgb()) << "to h - 2";
    // The frame: shadow on top and left, highlight on bottom and right.
    EXPECT_EQ(image.pixel(100, 0), QColor(meter.palette().color(QPalette::Dark)).rgb());
    EXPECT_EQ(image.pixel(0, 8), QColor(meter.palette().color(QPalette::Dark)).rgb());
    EXPECT_EQ(image.pixel(100, 15), QColor(meter.palette().color(QPalette::Light)).rgb());
    EXPECT_EQ(image.pixel(224, 8), QColor(meter.palette().color(QPalette::Light)).rgb());

    // Without the 3D look, the frame is expected to be black on both the shadow and the highlight
    // sides.
    meter.Meter().SetCtl3D(false);
    const QImage flat = Paint();
    EXPECT_EQ(flat.pixel(100, 0), QColor(QColor(Qt::black)).rgb());
    EXPECT_EQ(flat.pixel(224, 8), QColor(QColor(Qt::black)).rgb());
    // With no border style, the top row shows the face colour instead of a frame.
    meter.Meter().SetBorderStyle(bsNone);
    EXPECT_EQ(Paint().pixelColor(100, 0), face);
}

TEST_F(MeterWidgetTest, VerticalSegmentsGrowUpFromTheBottom) {
    // The column is never given a used colour, yet navy is expected below.
    TMeterWidget column;
    column.resize(16, 110);
    column.Meter().SetOrientation(moVertical);
    column.SetPercent(20);
    const QImage image = column.grab().toImage();
    // s = (110 - 10) div 10 + 1 = 11: segment 0 covers y 98..108, segment 1 86..96.
    EXPECT_EQ(image.pixel(8, 108), QColor(QColor(0, 0, 128)).rgb());
    EXPECT_EQ(image.pixel(8, 98), QColor(QColor(0, 0, 128)).rgb());
    EXPECT_EQ(image.pixel(8, 97), QColor(column.palette().color(QPalette::Button)).rgb());
    EXPECT_EQ(image.pixel(8, 86), QColor(QColor(0, 0, 128)).rgb());
    EXPECT_EQ(image.pixel(8, 85), QColor(column.palette().color(QPalette::Button)).rgb());
    EXPECT_EQ(image.pixel(2, 100), QColor(QColor(0, 0, 128)).rgb());
    EXPECT_EQ(image.pixel(14, 100), QColor(column.palette().color(QPalette::Button)).rgb()) << "x to w - 2";
}

TEST_F(MeterWidgetTest, OnlyAChangedPercentageRepaintsAndLetsEventsThrough) {
    int timerRuns = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerRuns; });
    // A zero-interval timer runs only when the event loop processes events, so timerRuns shows
    // whether SetPercent let pending events through.
    timer.start();

    meter.SetPercent(40);
    // The change from the initial percentage to 40 forces exactly one repaint.
    EXPECT_EQ(meter.ForcedRepaints(), 1);
    EXPECT_GT(timerRuns, 0) << "pending events were processed";

    const int before = timerRuns;
    // Setting the same value again must neither repaint nor process events.
    meter.SetPercent(40);
    EXPECT_EQ(meter.ForcedRepaints(), 1);
    EXPECT_EQ(timerRuns, before) << "no events processed for an unchanged value";
}

}  // namespace
}  // namespace tavzip
