// The archives the save writes are frozen: for a table of files and
// settings, the application's road (a new archive, the files added one by
// one with AutoSave) and the rewrite of an archive opened by name must give
// the bytes this writer gave when the table was made, the progress events
// in the same order. The files' stamps come from the clock of the moment, so
// the time and date fields of the headers are blanked before the bytes are
// measured; everything else counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/zipper.h"
#include "deflate/checksums.h"
#include "support/archive_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)));
    return v;
}

// The archive with the time and date of every local header and directory
// record set to zero.
std::string WithoutStamps(std::string b) {
    const size_t end = b.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return b;
    const uint32_t entries = Le(b, end + 10, 2);
    size_t at = Le(b, end + 16, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        if (b.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) break;
        std::memset(&b[at + 12], 0, 4);
        const size_t local = Le(b, at + 42, 4);
        if (b.compare(local, 4, std::string("PK\x03\x04", 4)) == 0) std::memset(&b[local + 10], 0, 4);
        at += 46 + Le(b, at + 28, 2) + Le(b, at + 30, 2) + Le(b, at + 32, 2);
    }
    return b;
}

struct TFrozenCase {
    const char* name;
    TAbZipSupportedMethod method;
    TAbZipDeflationOption option;
    bool freshenByName;  // then reopen by name and freshen the first file
    size_t size;
    uint32_t crc;        // of the bytes without stamps
    const char* progress;
};

// clang-format off
const TFrozenCase kFrozen[] = {
    {"BestNormal",    smBestMethod, doNormal,    false, 197368, 0x46176C1C,
     "3:90 0:100 0:45 4:90 0:100 0:30 0:60 86:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 1:90 0:100 0:15 0:30 0:45 0:60 0:75 23:90 0:100 "},
    {"BestMaximum",   smBestMethod, doMaximum,   false, 177689, 0x759E55F5,
     "4:90 0:100 0:45 5:90 0:100 0:30 0:60 86:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 1:90 0:100 0:15 0:30 0:45 0:60 0:75 14:90 0:100 "},
    {"BestFast",      smBestMethod, doFast,      false, 245524, 0x9956AA9C,
     "7:90 0:100 0:45 7:90 0:100 0:30 0:60 86:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 1:90 0:100 0:15 0:30 0:45 0:60 0:75 45:90 0:100 "},
    {"BestSuperFast", smBestMethod, doSuperFast, false, 245524, 0x7E1100F0,
     "7:90 0:100 0:45 7:90 0:100 0:30 0:60 86:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 1:90 0:100 0:15 0:30 0:45 0:60 0:75 45:90 0:100 "},
    {"Stored",        smStored,     doNormal,    false, 1010539, 0x4805534F,
     "100:90 0:100 0:45 88:90 0:100 0:30 0:60 69:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 1:90 0:100 0:15 0:30 0:45 0:60 0:75 100:90 0:100 "},
    {"Deflated",      smDeflated,   doNormal,    false, 197385, 0xB58CAE43,
     "3:90 0:100 0:45 4:90 0:100 0:30 0:60 17:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 0:90 0:100 0:15 0:30 0:45 0:60 0:75 23:90 0:100 "},
    {"FreshenByName", smBestMethod, doNormal,    true,  193429, 0x2DB2429E,
     "3:90 0:100 0:45 4:90 0:100 0:30 0:60 86:90 0:100 0:22 0:45 0:67 1:90 0:100 0:18 0:36 0:54 0:72 1:90 0:100 0:15 0:30 0:45 0:60 0:75 23:90 0:100 "
     "0:16 0:33 0:50 0:66 0:83 0:100 0:100 6:15 0:30 0:45 0:60 0:75 0:90 0:100 "},
};
// clang-format on

class ZipSaveFrozen : public ::testing::TestWithParam<TFrozenCase> {};

TEST_P(ZipSaveFrozen, ArchiveBytesAndProgress) {
    const TFrozenCase& c = GetParam();
    TTempDrive drive;
    // Text, a table, noise (stored by the best method), an empty file and a
    // single byte (stored), a file larger than the write buffers.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", testing::TextLikeBytes(150000, 1)},  {"b.dbf", testing::TextLikeBytes(90000, 2)},
        {"c.bin", testing::PseudoRandomBytes(70000, 3)}, {"e.txt", ""},
        {"o.txt", "x"},                                   {"l.txt", testing::TextLikeBytes(700000, 4)}};
    for (const auto& [name, bytes] : files) drive.WriteFile(name, bytes);
    std::string progress;
    {
        TAbZipper zipper;
        zipper.SetBaseDirectory(drive.Root());
        zipper.SetTempDirectory(drive.Root());
        zipper.SetAutoSave(true);
        zipper.SetStoreOptions({soStripDrive, soStripPath, soRemoveDots, soFreshen});
        zipper.SetCompressionMethodToUse(c.method);
        zipper.SetDeflationOption(c.option);
        // Each archive progress with the number of item progress events
        // before it.
        int itemEvents = 0;
        zipper.OnArchiveProgress = [&](TAbObject&, uint8_t p, bool&) {
            progress += std::to_string(itemEvents) + ":" + std::to_string(p) + " ";
            itemEvents = 0;
        };
        zipper.OnArchiveItemProgress = [&](TAbObject&, TAbArchiveItem&, uint8_t, bool&) { ++itemEvents; };
        zipper.SetFileName(drive.Path("OUT.ZIP"));
        for (const auto& file : files) zipper.AddMatchingFiles(drive.Path(file.first), 0);
        if (c.freshenByName) {
            zipper.SetFileName("");
            zipper.SetFileName(drive.Path("OUT.ZIP"));
            drive.WriteFile("a.txt", testing::TextLikeBytes(120000, 9));
            zipper.AddMatchingFiles(drive.Path("a.txt"), 0);
        }
    }
    const std::string bytes = WithoutStamps(drive.ReadFile("OUT.ZIP"));
    const uint32_t crc = ~UpdateCrc32(Crc32Start, bytes.data(), bytes.size());
    EXPECT_EQ(bytes.size(), c.size) << c.name;
    EXPECT_EQ(crc, c.crc) << c.name << std::hex << " 0x" << crc;
    EXPECT_EQ(progress, c.progress) << c.name;
    EXPECT_EQ(testing::PeerComplaints(drive.HostPath("OUT.ZIP")), "");
}

INSTANTIATE_TEST_SUITE_P(Table, ZipSaveFrozen, ::testing::ValuesIn(kFrozen),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavzip
