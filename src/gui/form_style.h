// Look shared by the program's windows: the form font, the colours the
// windows name, and fixed-geometry placement of child controls.
//
// Controls are placed at fixed client coordinates and sizes, as the
// windows were designed; labels without a size take the size of their
// text. The form font is "MS Sans Serif" at 8 points; where the host has
// no such font the font matcher substitutes its sans-serif face.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "app/main_form_design.h"

class QLabel;
class QWidget;

namespace tavzip {

// Sky blue of the main window's background.
inline QColor SkyBlue() {
    constexpr TAbColor color = TMainFormDesign::Color;  // 0x00BBGGRR
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
// Navy of the meters' filled segments.
inline QColor Navy() { return QColor(0x00, 0x00, 0x80); }

// The windows' font, optionally bold (field captions).
QFont FormFont(bool bold = false);

// Puts a child at (left, top) with the given size.
void Place(QWidget* control, int left, int top, int width, int height);
// A label at (left, top) sized to its text.
QLabel* AutoSizeLabel(QWidget* parent, const QString& caption, int left, int top, bool bold);

}  // namespace tavzip
