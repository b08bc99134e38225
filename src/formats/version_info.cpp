// PE version-resource reader.
//
// All reads go through TBytes, a bounds-checked view of the image: a read
// past the end raises instead of touching memory, so the parsing code can
// stay a straight transcription of the format. Relative virtual addresses
// are mapped to file offsets through the section table; a section's file
// bytes are limited to min(SizeOfRawData, VirtualSize when set), the part
// that actually comes from the file.
//
// Version blocks (VS_VERSIONINFO, StringFileInfo, string tables, strings,
// VarFileInfo, Var) share one layout: wLength, wValueLength, wType, a
// zero-terminated UTF-16 key, padding to 32 bits, the value, padding, then
// child blocks up to wLength. wValueLength counts bytes for binary values
// (wType 0) and UTF-16 characters for text values (wType 1).

#include "formats/version_info.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <memory>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace tavzip {

namespace {

[[noreturn]] void Fail(const char* reason) { throw EVersionInfoError(reason); }

constexpr const char* kNotPe = "it is not a Windows program file";
constexpr const char* kNoVersion = "it has no version information";
constexpr const char* kDamaged = "its version information is damaged";

class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Size() const { return size_; }
    bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
    uint16_t U16(size_t offset, const char* reason) const {
        if (!Has(offset, 2)) Fail(reason);
        return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    uint32_t U32(size_t offset, const char* reason) const {
        if (!Has(offset, 4)) Fail(reason);
        return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
               static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

struct TSection {
    uint32_t VirtualAddress;
    uint32_t Length;      // bytes of the section backed by the file
    uint32_t FileOffset;
};

// File offset of rva when `count` bytes from it lie in one section's file
// bytes; raises otherwise.
size_t RvaToOffset(const std::vector<TSection>& sections, uint32_t rva, uint32_t count, const char* reason) {
    for (const TSection& s : sections) {
        if (rva < s.VirtualAddress) continue;
        const uint64_t delta = static_cast<uint64_t>(rva) - s.VirtualAddress;
        if (delta + count <= s.Length) return static_cast<size_t>(s.FileOffset + delta);
    }
    Fail(reason);
}

// One entry of a resource directory: the first whose id equals `id`, or
// the first entry of all when id is negative. Returns its OffsetToData word.
uint32_t FindResourceEntry(const TBytes& bytes, size_t directory, int64_t id) {
    const uint32_t named = bytes.U16(directory + 12, kDamaged);
    const uint32_t ids = bytes.U16(directory + 14, kDamaged);
    const uint32_t total = named + ids;
    for (uint32_t i = 0; i < total; ++i) {
        const size_t entry = directory + 16 + static_cast<size_t>(i) * 8;
        const uint32_t name = bytes.U32(entry, kDamaged);
        const uint32_t data = bytes.U32(entry + 4, kDamaged);
        if (id < 0) return data;
        if ((name & 0x80000000u) == 0 && name == static_cast<uint64_t>(id)) return data;
    }
    Fail(kNoVersion);
}

// A version block: header fields and where its parts lie (file offsets).
struct TBlock {
    size_t Start = 0;
    size_t End = 0;        // Start + wLength
    uint16_t ValueLength = 0;
    uint16_t Type = 0;
    std::string Key;       // key reduced to single bytes
    size_t Value = 0;      // start of the value (32-bit aligned from Start)
    size_t Children = 0;   // start of the first child
};

size_t Align4(size_t start, size_t offset) { return start + ((offset - start + 3) & ~static_cast<size_t>(3)); }

char NarrowChar(uint16_t c) { return c < 256 ? static_cast<char>(c) : '?'; }

// Reads the block at start, which must lie wholly before limit.
TBlock ReadBlock(const TBytes& bytes, size_t start, size_t limit) {
    TBlock b;
    b.Start = start;
    const uint16_t length = bytes.U16(start, kDamaged);
    if (length < 6 || start + length > limit) Fail(kDamaged);
    b.End = start + length;
    b.ValueLength = bytes.U16(start + 2, kDamaged);
    b.Type = bytes.U16(start + 4, kDamaged);
    size_t p = start + 6;
    for (;;) {
        if (p + 2 > b.End) Fail(kDamaged);
        const uint16_t c = bytes.U16(p, kDamaged);
        p += 2;
        if (c == 0) break;
        b.Key += NarrowChar(c);
    }
    b.Value = Align4(start, p);
    const size_t valueBytes = b.Type == 1 ? static_cast<size_t>(b.ValueLength) * 2 : b.ValueLength;
    // Some writers put a text value's length in bytes; cut at the block end.
    b.Children = std::min(b.End, Align4(start, std::min(b.End, b.Value + valueBytes)));
    if (b.Value > b.End) b.Value = b.End;
    return b;
}

// Calls visit(child) for every child block of parent, in order.
template <typename Visit>
void ForEachChild(const TBytes& bytes, const TBlock& parent, Visit visit) {
    size_t p = parent.Children;
    while (p + 6 <= parent.End) {
        const TBlock child = ReadBlock(bytes, p, parent.End);
        if (visit(child)) return;
        p = Align4(parent.Start, child.End);  // advances by at least 8 bytes
    }
}

// The text value of a string block, up to its first zero character.
std::string TextValue(const TBytes& bytes, const TBlock& b) {
    std::string text;
    for (size_t p = b.Value; p + 2 <= b.End; p += 2) {
        const uint16_t c = bytes.U16(p, kDamaged);
        if (c == 0) break;
        text += NarrowChar(c);
    }
    return text;
}

std::string VersionFromResource(const TBytes& bytes, size_t start, size_t limit) {
    const TBlock root = ReadBlock(bytes, start, limit);
    if (root.Key != "VS_VERSION_INFO") Fail(kDamaged);

    // The first listed translation: language in the low word, code page in the high.
    std::string tableKey;
    ForEachChild(bytes, root, [&](const TBlock& block) {
        if (block.Key != "VarFileInfo") return false;
        ForEachChild(bytes, block, [&](const TBlock& var) {
            if (var.Key != "Translation" || var.Value + 4 > var.End || var.ValueLength < 4) return false;
            const uint32_t pair = bytes.U32(var.Value, kDamaged);
            char key[9];
            std::snprintf(key, sizeof key, "%04X%04X", static_cast<unsigned>(pair & 0xFFFF),
                          static_cast<unsigned>(pair >> 16));
            tableKey = key;
            return true;
        });
        return !tableKey.empty();
    });
    if (tableKey.empty()) Fail(kNoVersion);

    std::optional<std::string> version;
    ForEachChild(bytes, root, [&](const TBlock& block) {
        if (block.Key != "StringFileInfo") return false;
        ForEachChild(bytes, block, [&](const TBlock& table) {
            if (!SameText(table.Key, tableKey)) return false;
            ForEachChild(bytes, table, [&](const TBlock& entry) {
                if (entry.Key != "FileVersion") return false;
                version = TextValue(bytes, entry);
                return true;
            });
            return version.has_value();
        });
        return version.has_value();
    });
    if (!version) Fail(kNoVersion);
    return *version;
}

}  // namespace

std::string ReadPeFileVersion(const uint8_t* data, size_t size) {
    const TBytes bytes(data, size);
    if (bytes.U16(0, kNotPe) != 0x5A4D) Fail(kNotPe);  // "MZ"
    const size_t pe = bytes.U32(0x3C, kNotPe);
    if (bytes.U32(pe, kNotPe) != 0x00004550) Fail(kNotPe);  // "PE\0\0"
    const size_t coff = pe + 4;
    const uint16_t sectionCount = bytes.U16(coff + 2, kNotPe);
    const uint16_t optionalSize = bytes.U16(coff + 16, kNotPe);
    const size_t optional = coff + 20;
    const uint16_t magic = bytes.U16(optional, kNotPe);
    size_t directoryCountAt;
    if (magic == 0x10B) directoryCountAt = 92;        // PE32
    else if (magic == 0x20B) directoryCountAt = 108;  // PE32+
    else Fail(kNotPe);
    // The resource table is data directory 2, inside the optional header.
    const size_t resourceEntryAt = directoryCountAt + 4 + 2 * 8;
    if (bytes.U32(optional + directoryCountAt, kNotPe) < 3 || resourceEntryAt + 8 > optionalSize) Fail(kNoVersion);
    const uint32_t resourceRva = bytes.U32(optional + resourceEntryAt, kNotPe);
    if (resourceRva == 0) Fail(kNoVersion);

    std::vector<TSection> sections;
    const size_t table = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const size_t s = table + static_cast<size_t>(i) * 40;
        const uint32_t virtualSize = bytes.U32(s + 8, kNotPe);
        const uint32_t virtualAddress = bytes.U32(s + 12, kNotPe);
        const uint32_t rawSize = bytes.U32(s + 16, kNotPe);
        const uint32_t rawOffset = bytes.U32(s + 20, kNotPe);
        if (!bytes.Has(rawOffset, 0)) continue;
        uint64_t length = rawSize;
        if (virtualSize != 0 && virtualSize < length) length = virtualSize;
        if (length > bytes.Size() - rawOffset) length = bytes.Size() - rawOffset;
        sections.push_back({virtualAddress, static_cast<uint32_t>(length), rawOffset});
    }

    // Offsets inside the resource tree are relative to its root.
    const size_t root = RvaToOffset(sections, resourceRva, 16, kNoVersion);
    auto subdirectory = [&](uint32_t entryData) {
        if ((entryData & 0x80000000u) == 0) Fail(kDamaged);
        const size_t at = root + (entryData & 0x7FFFFFFFu);
        if (!bytes.Has(at, 16)) Fail(kDamaged);
        return at;
    };
    const size_t names = subdirectory(FindResourceEntry(bytes, root, 16));  // RT_VERSION
    const size_t languages = subdirectory(FindResourceEntry(bytes, names, -1));
    const uint32_t leaf = FindResourceEntry(bytes, languages, -1);
    if (leaf & 0x80000000u) Fail(kDamaged);
    const size_t dataEntry = root + leaf;
    const uint32_t dataRva = bytes.U32(dataEntry, kDamaged);
    const uint32_t dataSize = bytes.U32(dataEntry + 4, kDamaged);
    if (dataSize < 6) Fail(kDamaged);
    const size_t start = RvaToOffset(sections, dataRva, dataSize, kDamaged);
    return VersionFromResource(bytes, start, start + dataSize);
}

std::string TStVersionInfo::FileVersion() const {
    const std::string fileName = fileName_.empty() ? OwnVersionResourceFile() : fileName_;
    if (fileName.empty()) return ownFileVersion_;
    std::vector<uint8_t> image;
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        const int64_t size = file.Size();
        if (size > kVersionInfoMaxFileSize)
            throw EVersionInfoError("Unable to read version information of \"" + fileName + "\": the file is too large");
        image.resize(static_cast<size_t>(size));
        if (size > 0) file.ReadBuffer(image.data(), static_cast<int32_t>(size));
    } catch (const EVersionInfoError&) {
        throw;
    } catch (const std::exception& e) {
        throw EVersionInfoError("Unable to read version information of \"" + fileName + "\": " + e.what());
    }
    try {
        return ReadPeFileVersion(image.data(), image.size());
    } catch (const EVersionInfoError& e) {
        throw EVersionInfoError("Unable to read version information of \"" + fileName + "\": " + e.what());
    }
}

}  // namespace tavzip
