// Test helpers of the archive writer: independent readers (Info-ZIP unzip,
// 7-Zip, Python's zipfile) checking archives, and a listing of an archive's
// entries as Python's zipfile reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavzip::testing {

// Python with Debian's standard library.
constexpr const char* kPython = "/usr/bin/python3";

// Fails the current test (ADD_FAILURE) when a peer program is missing.
bool RequirePeers();

// Runs `unzip -t`, `7z t` and zipfile's testzip() on a host archive; returns
// "" when all three accept it, else their complaints.
std::string PeerComplaints(const std::string& hostZip);

// Whether unzip and Python both extract `name` from the archive to exactly
// the bytes of hostFile.
bool PeersExtractTo(const std::string& hostZip, const std::string& name, const std::string& hostFile);

// One entry as Python's zipfile reads the central directory.
struct TPeerEntry {
    std::string Name;
    int Method = -1;
    int Flags = 0;
    uint32_t Crc = 0;
    int64_t CompressedSize = 0;
    int64_t Size = 0;
    int64_t HeaderOffset = 0;
    int MadeBy = 0;  // version made by, host byte included
    int Needed = 0;
    uint32_t ExternalAttributes = 0;
    std::string Extra;  // hex
};
std::vector<TPeerEntry> PeerListing(const std::string& hostZip);
// The archive comment as Python reads it.
std::string PeerComment(const std::string& hostZip);

// Deterministic test data.
std::string PseudoRandomBytes(size_t count, uint32_t seed);
std::string TextLikeBytes(size_t count, uint32_t seed);

}  // namespace tavzip::testing
