// The window program's application object settings: its names and icon.
//
// The task bar entry is "TAV Zip", the application title, while the main
// window's caption carries the version as well: on X11 the entry reads the
// window's icon name (set by the main window to the title), on Wayland and
// in application menus the desktop entry tavzip.desktop, named "TAV Zip",
// which the desktop file name below points to.
#pragma once

namespace tavzip {

// Call once, right after the QApplication is made.
void ConfigureApplication();

}  // namespace tavzip
