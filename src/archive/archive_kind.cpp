// Kind detection by extension and content (design notes in archive_kind.h).
#include "archive/archive_kind.h"

#include "archive/zip_format.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace tavzip {

namespace {
// The last '.', '\\' or ':' decides the result. If it is a separator, the dot lies in a folder or
// drive part and there is no extension. "C:\a.b\file" gives "", while "x.zip" gives ".ZIP" with
// the dot.
std::string UpperExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of(".\\:");
    if (dot == std::string::npos || fileName[dot] != '.') return "";
    return UpperCase(fileName.substr(dot));
}
}  // namespace

TAbArchiveKind DetectArchiveKind(const std::string& fileName) {
    const std::string ext = UpperExtension(fileName);
    // Only an existing file with content is examined; anything else is judged by its name below.
    if (FileExists(fileName) && FileSizeOf(fileName) > 0) {
        const bool zipExt = ext == ".ZIP" || ext == ".JAR";
        // Only ".EXE", ".ZIP" and ".JAR" files are opened at all.
        if (ext != ".EXE" && !zipExt) return TAbArchiveKind::Unknown;  // tar, gzip, cabinet: not examined
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        // The self-extracting check must return 3, the SelfExtractingZip number; any other result
        // means Unknown.
        if (ext == ".EXE")
            return VerifySelfExtracting(file) == 3 ? TAbArchiveKind::SelfExtractingZip : TAbArchiveKind::Unknown;
        // A result of 1 maps to Zip and 2 to SpannedZip, matching the kind numbers; everything
        // else is Unknown.
        switch (VerifyZip(file)) {
            case 1: return TAbArchiveKind::Zip;
            case 2: return TAbArchiveKind::SpannedZip;
            default: return TAbArchiveKind::Unknown;
        }
    }
    // Reached for a missing or zero-length file, where only the extension counts.
    if (ext == ".ZIP" || ext == ".JAR") return TAbArchiveKind::Zip;
    if (ext == ".TAR") return TAbArchiveKind::Tar;
    if (ext == ".GZ") return TAbArchiveKind::Gzip;
    if (ext == ".TGZ") return TAbArchiveKind::GzippedTar;
    if (ext == ".CAB") return TAbArchiveKind::Cabinet;
    return TAbArchiveKind::Unknown;
}

}  // namespace tavzip
