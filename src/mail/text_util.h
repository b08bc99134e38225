// Small byte-string helpers shared by the mail classes. "Blank" follows the
// classic trim rule: every byte at or below the space (controls included).
#pragma once

#include <string>
#include <vector>

namespace tavzip {

std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// ASCII upper case; other bytes unchanged.
std::string UpperCase(const std::string& s);
// ASCII comparison without regard to letter case.
bool SameText(const std::string& a, const std::string& b);
// Lines joined so that every line, the last included, ends with CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace tavzip
