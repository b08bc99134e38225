// Whether the process can open windows: a desktop session to show them on.
#pragma once

#include <string>

namespace tavzip {

// Empty when windows can be shown; otherwise why not, in a sentence.
// On Windows the session always has one. On Linux a window needs an X11 display ($DISPLAY) or a Wayland one
// ($WAYLAND_DISPLAY), unless QT_QPA_PLATFORM names a platform that needs
// neither (offscreen, vnc, ...).
std::string MissingDesktopReason();

}  // namespace tavzip
