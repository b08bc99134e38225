// Application object settings (see application.h).

#include "gui/application.h"

#include <QApplication>

#include "gui/glyphs.h"

namespace tavzip {

void ConfigureApplication() {
    QApplication::setApplicationName(QStringLiteral("tavzip"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavzip"));
    QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace tavzip
