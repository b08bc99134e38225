// The host's own answer to HighContrastOn (desktop_session_common.cpp).
// Used inside this layer only.
#pragma once

namespace tavzip {

bool SystemHighContrastOn();

}  // namespace tavzip
