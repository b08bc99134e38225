// PE image builder: DOS header, PE header, optional header with sixteen
// data directories, one ".rsrc" section. The resource tree is type 16 ->
// name 1 -> language 0x409 -> data entry -> VS_VERSIONINFO.

#include "support/app_pe_image.h"

#include <cstring>

namespace tavzip::testing {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes little-endian and zero-grows the buffer when the field lies past its end, so callers can
// set fields at any offset without sizing first.
void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The low half goes first, keeping the 32-bit value little-endian.
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}
// Widens each byte to a UTF-16 unit with a zero high byte and then adds a two-byte terminator, so
// "Key" becomes eight bytes; only ASCII text keeps its meaning.
void AppendWide(Bytes& b, const std::string& s) {
    for (unsigned char c : s) {
        b.push_back(c);
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
}

// One version block: header, key, value, children; lengths filled in.
Bytes Block(const std::string& key, const Bytes& value, uint16_t valueLength, uint16_t type,
            const std::vector<Bytes>& children) {
    // Six zero bytes hold the length, value-length and type words until the total size is known.
    Bytes b(6, 0);
    AppendWide(b, key);
    Pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Pad4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    // The length covers header, key, padding, value and children, but not any padding after the
    // last child.
    Put16(b, 0, static_cast<uint32_t>(b.size()));
    Put16(b, 2, valueLength);
    Put16(b, 4, type);
    return b;
}

Bytes VersionResource(const TPeVersionSpec& spec) {
    // 52 bytes of fixed file info with only the signature and structure version set; every numeric
    // version stays zero, so the string table alone carries the version.
    Bytes fixed(52, 0);
    Put32(fixed, 0, 0xFEEF04BD);
    Put32(fixed, 4, 0x00010000);
    std::vector<Bytes> tables;
    for (const TPeVersionTable& table : spec.Tables) {
        std::vector<Bytes> strings;
        for (const auto& [name, text] : table.Strings) {
            Bytes value;
            AppendWide(value, text);
            strings.push_back(Block(name, value, static_cast<uint16_t>(text.size() + 1), 1, {}));
        }
        tables.push_back(Block(table.Key, {}, 0, 1, strings));
    }
    std::vector<Bytes> children;
    children.push_back(Block("StringFileInfo", {}, 0, 1, tables));
    if (!spec.Translations.empty()) {
        Bytes value;
        for (uint32_t t : spec.Translations) {
            // Each translation is written at the current end, relying on Put32 to grow the buffer
            // by four bytes.
            const size_t at = value.size();
            Put32(value, at, t);
        }
        children.push_back(
            Block("VarFileInfo", {}, 0, 1, {Block("Translation", value, static_cast<uint16_t>(value.size()), 0, {})}));
    }
    return Block("VS_VERSION_INFO", fixed, 52, 0, children);
}

// Builds a 0x200-byte header area whose DOS header points at the PE signature at 0x40. The
// resource section is appended at file offset 0x200 and mapped at RVA 0x1000.
Bytes Image(const Bytes* version, bool pe32Plus) {
    constexpr uint32_t kPe = 0x40;
    constexpr uint32_t kSectionRva = 0x1000;
    constexpr uint32_t kSectionFile = 0x200;
    const uint32_t optionalSize = pe32Plus ? 240 : 224;
    Bytes b(kSectionFile, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kPe);
    std::memcpy(b.data() + kPe, "PE\0\0", 4);
    const uint32_t coff = kPe + 4;
    Put16(b, coff, pe32Plus ? 0x8664 : 0x14C);
    Put16(b, coff + 2, 1);
    Put16(b, coff + 16, optionalSize);
    const uint32_t optional = coff + 20;
    Put16(b, optional, pe32Plus ? 0x20B : 0x10B);
    // NumberOfRvaAndSizes sits at offset 92 in PE32 and 108 in PE32+, and the data directories
    // follow it.
    const uint32_t countAt = pe32Plus ? 108 : 92;
    Put32(b, optional + countAt, 16);

    // Resource section: directories, data entry, version block.
    Bytes rsrc(0x58, 0);
    // Each directory is a 16-byte header with one ID entry; a set high bit in the target marks a
    // subdirectory, and a clear one marks a data entry.
    auto directory = [&](uint32_t at, uint32_t id, uint32_t target) {
        Put16(rsrc, at + 14, 1);
        Put32(rsrc, at + 16, id);
        Put32(rsrc, at + 20, target);
    };
    directory(0x00, version ? 16 : 3, 0x80000000u | 0x18);  // type (3: an icon when no version)
    directory(0x18, 1, 0x80000000u | 0x30);                 // name
    directory(0x30, 0x409, 0x48);                           // language -> data entry
    const Bytes payload = version ? *version : Bytes(16, 0);
    // The payload's RVA points just past the 0x58 bytes of directories and data entry, where it is
    // appended.
    Put32(rsrc, 0x48, kSectionRva + 0x58);
    Put32(rsrc, 0x4C, static_cast<uint32_t>(payload.size()));
    rsrc.insert(rsrc.end(), payload.begin(), payload.end());
    Pad4(rsrc);

    // Data directory 2 is the resource table; each directory takes eight bytes after the count.
    Put32(b, optional + countAt + 4 + 2 * 8, kSectionRva);
    Put32(b, optional + countAt + 4 + 2 * 8 + 4, static_cast<uint32_t>(rsrc.size()));
    // The single section header directly follows the optional header.
    const uint32_t section = optional + optionalSize;
    std::memcpy(b.data() + section, ".rsrc", 5);
    // Virtual size and raw size are both the padded section length.
    Put32(b, section + 8, static_cast<uint32_t>(rsrc.size()));
    Put32(b, section + 12, kSectionRva);
    Put32(b, section + 16, static_cast<uint32_t>(rsrc.size()));
    Put32(b, section + 20, kSectionFile);
    b.insert(b.end(), rsrc.begin(), rsrc.end());
    return b;
}

}  // namespace

std::vector<uint8_t> BuildPeImage(const TPeVersionSpec& spec) {
    const Bytes version = VersionResource(spec);
    return Image(&version, spec.Pe32Plus);
}

std::vector<uint8_t> BuildPeImageWithoutVersion() { return Image(nullptr, false); }

std::vector<uint8_t> BuildPeImageWithVersion(const std::string& fileVersion) {
    TPeVersionSpec spec;
    spec.Tables.push_back({"040904B0", {{"CompanyName", "Library Systems"}, {"FileVersion", fileVersion}}});
    spec.Translations.push_back(0x04B00409);
    return BuildPeImage(spec);
}

}  // namespace tavzip::testing
