// Form font and placement helpers (see form_style.h).

#include "gui/form_style.h"

#include <QLabel>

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
