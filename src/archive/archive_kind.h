// Recognising the kind of an archive file: by the extension, and for an
// existing non-empty zip by looking for its end record (or a multi-part
// marker at the start, or an executable stub in front).
#pragma once

#include <cstdint>
#include <string>

namespace tavzip {

// The archive kinds, as the one-byte ArchiveKind numbers them.
enum class TAbArchiveKind : uint8_t {
    Unknown = 0,
    Zip = 1,
    SpannedZip = 2,
    SelfExtractingZip = 3,
    Tar = 4,
    Gzip = 5,
    GzippedTar = 6,
    Cabinet = 7,
};

// The kind of fileName. An existing non-empty file is tested by its
// extension's kind (".EXE" self-extracting, ".ZIP"/".JAR" zip; tar, gzip and
// cabinet contents are not examined and give Unknown); a missing or empty
// file is judged by the extension alone.
TAbArchiveKind DetectArchiveKind(const std::string& fileName);

}  // namespace tavzip
