// The window program: sets the application title "TAV Zip", creates the
// main window (whose creation finds the data folder, lists the archives and
// checks the folder), shows it and runs the event loop until it closes.
// The program takes no arguments.
//
// Without a desktop to show the window on it says so and points to the
// command-line program, instead of letting the window system abort.

#include <QApplication>
#include <cstdio>
#include <string>

#include "gui/application.h"
#include "gui/main_form.h"
#include "platform/desktop_session.h"

int main(int argc, char* argv[]) {
    const std::string missing = tavzip::MissingDesktopReason();
    if (!missing.empty()) {
        std::fprintf(stderr,
                     "tavzip: %s\n"
                     "The TAV Zip window needs a desktop. Without one:\n"
                     "  ./run.sh --demo          tries everything through the command-line program\n"
                     "  tavzip-cli --help        lists the commands of the command-line program\n",
                     missing.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    tavzip::ConfigureApplication();

    tavzip::TMainForm form;
    form.FormCreate();
    form.show();
    return QApplication::exec();
}
