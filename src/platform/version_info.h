// The host's side of the version reader (formats/version_info.h): which file
// holds the running program's own version resource.
#pragma once

#include <string>

namespace tavzip {

// The file that holds the running program's own version resource: the
// executable on Windows; empty on hosts whose programs carry none (Linux).
std::string OwnVersionResourceFile();

}  // namespace tavzip
