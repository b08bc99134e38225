// Desktop session check for X11 and Wayland hosts. Their desktops keep no
// high-contrast setting of the system's: a Qt window asks its toolkit's
// palette instead.

#include "platform/desktop_session.h"
#include "platform/desktop_session_host.h"

#include <cstdlib>
#include <string_view>

namespace tavzip {

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string MissingDesktopReason() {
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr && *platform != '\0') {
        const std::string_view name(platform);
        if (!name.starts_with("xcb") && !name.starts_with("wayland")) return {};  // offscreen, vnc, ...
    }
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return {};
    return "There is no desktop to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).";
}

bool SystemHighContrastOn() { return false; }

}  // namespace tavzip
