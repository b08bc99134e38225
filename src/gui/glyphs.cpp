// The folder glyph and the program icon (see glyphs.h).

#include "gui/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "gui/form_style.h"

namespace tavzip {

namespace {

// A folder outline in a square of side s: a tab on the upper left, the
// body below it.
QPainterPath FolderShape(qreal s) {
    QPainterPath path;
    path.moveTo(0.06 * s, 0.25 * s);
    path.lineTo(0.38 * s, 0.25 * s);
    path.lineTo(0.46 * s, 0.34 * s);
    path.lineTo(0.94 * s, 0.34 * s);
    path.lineTo(0.94 * s, 0.86 * s);
    path.lineTo(0.06 * s, 0.86 * s);
    path.closeSubpath();
    return path;
}

}  // namespace

QIcon FolderGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    painter.setBrush(QColor(0xF8, 0xD8, 0x60));
    painter.drawPath(FolderShape(16));
    painter.end();
    return QIcon(pixmap);
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Navy(), size / 32.0 + 0.5));
        painter.setBrush(SkyBlue());
        painter.drawPath(FolderShape(size));
        // The zip band down the folder's middle.
        painter.fillRect(QRectF(0.45 * size, 0.34 * size, 0.10 * size, 0.52 * size), Navy());
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace tavzip
