#include "platform/version_info.h"

namespace tavzip {

// Programs of this host are ELF files: no version resource.
std::string OwnVersionResourceFile() { return std::string(); }

}  // namespace tavzip
