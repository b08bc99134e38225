// Painting of the progress meter (see meter_widget.h).
//
// The picture is painted in the order the meter lists it: the whole client
// area in the background colour, the filled segments over it, the frame
// last, so a segment that reaches the edge never hides the frame. Segment
// rectangles have exclusive right and bottom edges, as QRect's
// (left, top, width, height) form takes them.

#include "gui/meter_widget.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>

namespace tavzip {

namespace {

// The meter for assistive technology: a progress bar with its percentage as
// value. The value is only shown, never set from outside.
class TAccessibleMeter : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TAccessibleMeter(TMeterWidget* meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(Meter()->Percent()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Meter()->Percent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TMeterWidget* Meter() const { return static_cast<TMeterWidget*>(widget()); }
};

QAccessibleInterface* MeterAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String(TMeterWidget::staticMetaObject.className()) && object && object->isWidgetType())
        return new TAccessibleMeter(static_cast<TMeterWidget*>(object));
    return nullptr;
}

}  // namespace

TMeterWidget::TMeterWidget(QWidget* parent) : QWidget(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(MeterAccessibility);
        return true;
    }();
    (void)accessible;
    resize(meter_.Width, meter_.Height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    meter_.OnRepaint = [this](TAbCustomMeter&) {
        ++forcedRepaints_;
        repaint();
    };
    meter_.OnProcessMessages = [] { QCoreApplication::processEvents(); };
}

void TMeterWidget::SetPercent(int value) {
    const int before = meter_.Percent();
    meter_.SetPercent(static_cast<uint8_t>(value));
    if (meter_.Percent() != before && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, meter_.Percent());
        QAccessible::updateAccessibility(&event);
    }
}

void TMeterWidget::SetPlatformColours(bool platform) {
    if (platformColours_ == platform) return;
    platformColours_ = platform;
    update();
}

QColor TMeterWidget::ColorOf(TAbColor color, const QPalette& palette) {
    switch (color) {
        case clBtnFace: return palette.color(QPalette::Button);
        case clBtnShadow: return palette.color(QPalette::Dark);
        case clBtnHighlight: return palette.color(QPalette::Light);
        default: break;
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The meter keeps its control's size, as the form gives it.
void TMeterWidget::resizeEvent(QResizeEvent* event) {
    meter_.Width = width();
    meter_.Height = height();
    QWidget::resizeEvent(event);
}

void TMeterWidget::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    const TAbMeterPicture picture = meter_.Picture(w, h);
    const QPalette& pal = palette();
    QPainter painter(this);
    painter.fillRect(0, 0, w, h, ColorOf(picture.Background, pal));
    const QColor used = platformColours_ ? pal.color(QPalette::Highlight) : ColorOf(picture.SegmentColor, pal);
    for (const TAbMeterRect& r : picture.Segments) {
        painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), used);
    }
    if (!picture.HasFrame) return;
    painter.setPen(ColorOf(picture.FrameTopLeft, pal));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(ColorOf(picture.FrameBottomRight, pal));
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
}

}  // namespace tavzip
