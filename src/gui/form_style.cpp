// Form font and placement helpers (see form_style.h).

#include "gui/form_style.h"

#include <QLabel>
#include <cmath>

namespace tavzip {

QFont FormFont(bool bold) {
    // Where the form's face is missing, prefer faces of similar width over
    // the wide default sans-serif, so captions fit their designed places.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QString::fromLatin1(TMainFormDesign::FontName),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arimo"), QStringLiteral("Lato"),
                                    QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    (void)substituted;
    QFont font(QString::fromLatin1(TMainFormDesign::FontName));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(TMainFormDesign::FontSize);
    font.setBold(bold);
    return font;
}

namespace {

// Relative luminance of a colour, as contrast ratios are computed from.
double Luminance(const QColor& colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

}  // namespace

bool PlatformColoursWanted(const QPalette& palette) {
    const double window = Luminance(palette.color(QPalette::Active, QPalette::Window));
    const double text = Luminance(palette.color(QPalette::Active, QPalette::WindowText));
    if (text > window) return true;  // a dark scheme
    return (window + 0.05) / (text + 0.05) >= 20.0;
}

void Place(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
}

QLabel* AutoSizeLabel(QWidget* parent, const QString& caption, int left, int top, bool bold) {
    auto* label = new QLabel(caption, parent);
    label->setFont(FormFont(bold));
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

}  // namespace tavzip
