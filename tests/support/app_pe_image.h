// Builds small Windows program images (PE format) with a version resource,
// for the tests of the version reader and of the data folder check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavzip::testing {

struct TPeVersionTable {
    std::string Key;  // language and code page as eight hex digits, "040904B0"
    std::vector<std::pair<std::string, std::string>> Strings;  // name, value
};

struct TPeVersionSpec {
    std::vector<TPeVersionTable> Tables;
    std::vector<uint32_t> Translations;  // language | code page << 16
    bool Pe32Plus = false;               // PE32+ (64-bit) optional header
};

// A PE image whose resource section holds one version resource.
std::vector<uint8_t> BuildPeImage(const TPeVersionSpec& spec);
// A PE image with a resource section but no version resource.
std::vector<uint8_t> BuildPeImageWithoutVersion();
// A plain image: "FileVersion" value in table 040904B0, translation 0x04B00409.
std::vector<uint8_t> BuildPeImageWithVersion(const std::string& fileVersion);

}  // namespace tavzip::testing
