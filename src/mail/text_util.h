// Small byte-string helpers shared by the mail classes. Trimming and letter
// case come from the platform's text module.
#pragma once

#include <string>
#include <vector>

#include "platform/text.h"

namespace tavzip {

// Lines joined so that every line, the last included, ends with CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace tavzip
