// The archive peer of the Windows programs: zlib, linked into the test
// program, reading the archive as an independent reader would (end record,
// central directory, each local header, raw inflate, CRC-32 and sizes).
// Info-ZIP, 7-Zip and Python's zipfile are Linux programs; the end-to-end
// test has them check what the Windows program wrote.
#include "support/archive_peers.h"

#include <zlib.h>

#include "support/temp_drive.h"

namespace tavzip::testing {

namespace {

// Little-endian reads, as ZIP stores its integers; the unsigned char casts keep high bytes from
// sign-extending.
uint32_t U16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
// Low half first: bytes 50 4B 05 06 give 0x06054B50.
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

struct TZlibEntry {
    std::string Name;
    std::string Data;
};

// Reads every entry of zip; "" when it is sound, else what is wrong.
std::string ReadWithZlib(const std::string& zip, std::vector<TZlibEntry>& entries) {
    // 22 bytes is an end record with no comment, the shortest possible archive.
    if (zip.size() < 22) return "too short for an end record";
    // Scans backwards from the last place an end record can start; an archive comment of at most
    // 65535 bytes may follow it, which bounds the search.
    size_t end = zip.size() - 22;
    while (U32(zip, end) != 0x06054b50u) {
        if (end == 0 || zip.size() - end > 22 + 65535) return "no end record";
        --end;
    }
    // Entry count at +10 and the central directory's offset at +16 of the end record.
    const uint32_t count = U16(zip, end + 10);
    size_t at = U32(zip, end + 16);
    for (uint32_t i = 0; i < count; ++i) {
        // 46 is the fixed part of a central header; its name, extra and comment lengths give the
        // step to the next header.
        if (at + 46 > zip.size() || U32(zip, at) != 0x02014b50u) return "bad central header " + std::to_string(i);
        const uint32_t method = U16(zip, at + 10), crc = U32(zip, at + 16);
        const uint32_t packed = U32(zip, at + 20), size = U32(zip, at + 24);
        const uint32_t nameLength = U16(zip, at + 28), extra = U16(zip, at + 30), comment = U16(zip, at + 32);
        const uint32_t local = U32(zip, at + 42);
        TZlibEntry entry;
        entry.Name = zip.substr(at + 46, nameLength);
        at += 46 + nameLength + extra + comment;
        // The data offset uses the local header's own name and extra lengths at +26 and +28, which
        // may differ from the central ones.
        if (local + 30 > zip.size() || U32(zip, local) != 0x04034b50u) return entry.Name + ": bad local header";
        const size_t data = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
        if (data + packed > zip.size()) return entry.Name + ": data past the end";
        if (method == 0) {
            entry.Data = zip.substr(data, packed);
        } else if (method == 8) {
            // Raw deflate (window bits -15, no zlib header) into a buffer of exactly the stored
            // size; one Z_FINISH call must use up every packed byte and fill the buffer, so a
            // short, long or corrupt stream is reported.
            z_stream z{};
            if (inflateInit2(&z, -15) != Z_OK) return "inflateInit2 failed";
            entry.Data.resize(size);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(entry.Data.data());
            z.avail_out = size;
            const int rc = inflate(&z, Z_FINISH);
            const bool whole = rc == Z_STREAM_END && z.total_out == size && z.total_in == packed;
            inflateEnd(&z);
            if (!whole) return entry.Name + ": zlib inflate did not give the stored sizes";
        } else {
            return entry.Name + ": method " + std::to_string(method);
        }
        // Only stored entries can fail here, when their packed and stored sizes differ.
        if (entry.Data.size() != size) return entry.Name + ": size differs";
        // CRC-32 of the decoded bytes against the central header's value.
        const uLong sum = crc32(0L, reinterpret_cast<const Bytef*>(entry.Data.data()), static_cast<uInt>(size));
        if (sum != crc) return entry.Name + ": CRC-32 differs";
        entries.push_back(std::move(entry));
    }
    return "";
}

}  // namespace

// zlib is linked in, so there is no program to look for.
bool RequirePeers() { return true; }

std::string PeerComplaints(const std::string& hostZip) {
    std::vector<TZlibEntry> entries;
    // Reading stops at the first problem, so only that one is reported.
    const std::string complaint = ReadWithZlib(ReadHostFile(hostZip), entries);
    return complaint.empty() ? "" : "zlib reader: " + complaint + "\n";
}

bool PeersExtractTo(const std::string& hostZip, const std::string& name, const std::string& hostFile) {
    std::vector<TZlibEntry> entries;
    // An unsound archive counts as not extracting; otherwise the first entry with exactly that
    // name decides.
    if (!ReadWithZlib(ReadHostFile(hostZip), entries).empty()) return false;
    for (const TZlibEntry& entry : entries)
        if (entry.Name == name) return entry.Data == ReadHostFile(hostFile);
    return false;
}

}  // namespace tavzip::testing
