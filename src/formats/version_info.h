// Reading the file version of a Windows program file (PE format).
//
// Windows programs carry a version resource: a VS_VERSIONINFO block holding
// a fixed binary part, a StringFileInfo block with one string table per
// translation (keyed by language and code page as eight hex digits), and a
// VarFileInfo block whose Translation value lists those translations. The
// version string a program shows is the "FileVersion" string of the first
// listed translation.
//
// The reader walks DOS header -> PE header -> optional header (PE32 or
// PE32+) -> section table -> resource directory (type 16, first name, first
// language) -> VS_VERSIONINFO. Every offset and length in the file is
// checked against the bytes actually present before it is used, the
// resource tree is followed for exactly three levels and every block walk
// advances by at least one header, so no file can make the reader read out
// of bounds or loop: a malformed file raises EVersionInfoError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform_error.h"
#include "platform/version_info.h"

namespace tavzip {

// The file is not a PE file, has no version resource, or its resource is
// damaged. The message names the file and the reason.
class EVersionInfoError : public EPlatformError {
    using EPlatformError::EPlatformError;
};

// Largest program file the reader loads.
constexpr int64_t kVersionInfoMaxFileSize = 256LL * 1024 * 1024;

// The "FileVersion" string of the first listed translation in the version
// resource of the PE image held in data[0..size). UTF-16 characters above
// 255 become "?". Raises EVersionInfoError with the reason alone.
std::string ReadPeFileVersion(const uint8_t* data, size_t size);

// The version reader component: set FileName, then ask for FileVersion.
// An empty FileName means the program's own executable. Where programs
// carry no PE resource, the program passes its own version string to the
// constructor and that is the answer for an empty name.
class TStVersionInfo {
public:
    explicit TStVersionInfo(std::string ownFileVersion = {}) : ownFileVersion_(std::move(ownFileVersion)) {}

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }

    // Raises EVersionInfoError "Unable to read version information of
    // "NAME": REASON" when the file cannot be read or carries no version.
    std::string FileVersion() const;

private:
    std::string ownFileVersion_;
    std::string fileName_;
};

}  // namespace tavzip
