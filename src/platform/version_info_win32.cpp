/*
 * Windows keeps a program's version resource inside its own executable.
 */
#include "platform/version_info.h"

#include "platform/windows_api.h"

namespace tavzip {

std::string OwnVersionResourceFile() { return ModuleFileName(); }

}  // namespace tavzip
