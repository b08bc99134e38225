// The progress meter on screen: draws a meter control (TAbMeter) of the
// zipper's meter links.
//
// The meter itself decides what is shown: it keeps the percentage, ignores
// a value it already shows, keeps 100 and above as 0, and computes the
// picture (background, up to nine filled segments of ten, the frame). This
// widget gives it its two hooks, so that a changed percentage repaints the
// widget at once and then lets the application process its pending events
// (which keeps the window painted during a long archive operation), and
// paints the picture the meter computes for the widget's size.
//
// A screen reader reads the widget as a progress bar whose value is the
// percentage shown (0 to 100); a changed percentage is announced.
// Colours: the meter's own, or with PlatformColours the platform's palette
// throughout (the highlight for the filled segments), for a dark or
// high-contrast scheme.
#pragma once

#include <QColor>
#include <QWidget>

#include "app/meter.h"

namespace tavzip {

class TMeterWidget : public QWidget {
    Q_OBJECT
public:
    explicit TMeterWidget(QWidget* parent = nullptr);

    // The meter this widget draws; its settings (colours, border, 3D look,
    // orientation) are changed on it directly.
    TAbMeter& Meter() { return meter_; }
    const TAbMeter& Meter() const { return meter_; }
    // Sets the meter's percentage (see the file comment).
    void SetPercent(int value);
    int Percent() const { return meter_.Percent(); }

    // Repaints the percentage changes forced; the tests read it.
    int ForcedRepaints() const { return forcedRepaints_; }

    // Paint with the palette's colours instead of the meter's own.
    void SetPlatformColours(bool platform);
    bool PlatformColours() const { return platformColours_; }

    // The QColor of a meter colour: system colours (button face, shadow,
    // highlight) come from palette, others are 0x00BBGGRR values.
    static QColor ColorOf(TAbColor color, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TAbMeter meter_;
    int forcedRepaints_ = 0;
    bool platformColours_ = false;
};

}  // namespace tavzip
