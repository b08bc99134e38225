// A Windows process of the interactive session can always show windows.

#include "platform/desktop_session.h"

namespace tavzip {

std::string MissingDesktopReason() { return {}; }

}  // namespace tavzip
