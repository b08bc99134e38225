// A Windows process of the interactive session can always show windows;
// high contrast is the system's accessibility setting.

#include "platform/desktop_session.h"
#include "platform/desktop_session_host.h"
#include "platform/windows_api.h"

namespace tavzip {

std::string MissingDesktopReason() { return {}; }

bool SystemHighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace tavzip
