// The window program: sets the application title "TAV Zip", creates the
// main window (whose creation finds the data folder, lists the archives and
// checks the folder), shows it and runs the event loop until it closes.
// The program takes no arguments.

#include <QApplication>

#include "app/build_settings.h"
#include "gui/glyphs.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavzip"));
    QApplication::setWindowIcon(tavzip::ProgramIcon());

    tavzip::TMainForm form;
    form.FormCreate();
    form.show();
    return QApplication::exec();
}
