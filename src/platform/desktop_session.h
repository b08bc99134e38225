// Whether the process can open windows: a desktop session to show them on;
// and what the session's user asked of every window (high contrast).
#pragma once

#include <optional>
#include <string>

namespace tavzip {

// Empty when windows can be shown; otherwise why not, in a sentence.
// On Windows the session always has one. On Linux a window needs an X11 display ($DISPLAY) or a Wayland one
// ($WAYLAND_DISPLAY), unless QT_QPA_PLATFORM names a platform that needs
// neither (offscreen, vnc, ...).
std::string MissingDesktopReason();

// Whether the user has turned on high contrast (Windows' high-contrast
// setting), asked anew at each call, so a window that hears of a settings
// change sees the new state. Hosts without such a setting answer false.
bool HighContrastOn();
// Answers HighContrastOn with answer in place of the system from now on;
// nullopt hands the question back to the system. For tests, as a system
// setting cannot be turned on everywhere they run.
void SetHighContrastAnswer(std::optional<bool> answer);

}  // namespace tavzip
