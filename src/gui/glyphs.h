// Pictures drawn by the program itself: the folder glyph of the folder
// button and the program icon. Drawing them keeps the program free of
// image files at run time; the installed icon (tavzip.svg) shows the same
// picture for the desktop.
#pragma once

#include <QIcon>

namespace tavzip {

// A 16 x 16 yellow folder; QIcon derives the greyed disabled state.
QIcon FolderGlyph();
// The program icon: a sky-blue zip folder with a navy band, at 16..64 px.
QIcon ProgramIcon();

}  // namespace tavzip
