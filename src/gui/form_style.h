// Look shared by the program's windows: the form font, the colours the
// windows name, and fixed-geometry placement of child controls.
//
// Controls are placed at fixed client coordinates and sizes, as the
// windows were designed; labels without a size take the size of their
// text. The form font is "MS Sans Serif" at 8 points; where the host has
// no such font the font matcher substitutes its sans-serif face.
//
// The main window is sky blue with black text, unless the platform asks
// for its own colours: a dark scheme, or a high-contrast one. Qt 6.4 tells
// neither by a hint; the platform theme (or the user's settings) gives them
// as the application palette, so the palette is read: text lighter than the
// window is a dark scheme, and text and window at the two ends of the scale
// (a contrast of 20:1 and more: pure white and black; ordinary light
// schemes, whose windows are a shade of grey, stay below about 19.5:1) a
// high-contrast one.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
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

// Whether a window should take palette's colours (see the file comment)
// instead of its own.
bool PlatformColoursWanted(const QPalette& palette);

// The windows' font, optionally bold (field captions).
QFont FormFont(bool bold = false);

// Puts a child at (left, top) with the given size.
void Place(QWidget* control, int left, int top, int width, int height);
// A label at (left, top) sized to its text.
QLabel* AutoSizeLabel(QWidget* parent, const QString& caption, int left, int top, bool bold);

}  // namespace tavzip
