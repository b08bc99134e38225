// The host's listing under the directory search (file_system_common.cpp).
// Used inside this layer only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tavzip {

// The entries of folder (a drive path ending in "\") whose names match mask
// (no "\" in it) and whose attributes the attribute mask wants, in any
// order; a mask without wildcards gives at most one entry.
std::vector<TSearchRec> SearchFolder(const std::string& folder, const std::string& mask, int32_t attributes);

}  // namespace tavzip
