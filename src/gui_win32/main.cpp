// The window program for Windows: creates the main window (whose creation
// finds the data folder, lists the archives and checks the folder), shows
// it and runs the message loop until it closes. The program takes no
// arguments; its title "TAV Zip" is the window's caption and the caption
// of its plain message boxes.

#include "gui_win32/main_form.h"

#include <ole2.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    // COM for the window's thread: the meters hand screen readers their
    // accessible objects through it, and the folder browser needs it.
    OleInitialize(nullptr);
    tavzip::win32::TMainFormSettings settings;
    settings.QuitOnClose = true;
    tavzip::win32::TMainForm form(std::move(settings));
    form.FormCreate();
    form.Show(showCommand);
    const int code = form.Run();
    // Everything is done; the process ends without tearing its windows down.
    ExitProcess(static_cast<UINT>(code));
}
