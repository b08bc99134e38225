// Archives written by the zipper, checked by independent readers: Info-ZIP
// unzip, 7-Zip and Python's zipfile. Also archives written by those programs,
// opened, extended by one item and checked again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "archive/zipper.h"
#include "platform/file_system.h"
#include "support/archive_peers.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::kPython;
using testing::PeerComplaints;
using testing::PeerListing;
using testing::PeersExtractTo;
using testing::ShellQuote;
using testing::TTempDrive;

// These are the store options the application uses. Drive, path and leading dots are stripped, so
// entries keep bare names such as CAT.DBF.
const TAbStoreOptions kApplicationOptions{soStripDrive, soStripPath, soRemoveDots, soFreshen};

// No swap file may outlive a save.
int SwapFilesIn(const std::string& hostFolder) {
    int n = 0;
    // Counts names beginning with VMS, the prefix that MakeTempName gives its temporary files.
    // Only the folder itself is searched, because directory_iterator does not recurse.
    for (const auto& e : std::filesystem::directory_iterator(hostFolder))
        if (e.path().filename().string().rfind("VMS", 0) == 0) ++n;
    return n;
}

class PeerReaders : public ::testing::Test {
protected:
    // ASSERT_TRUE in SetUp ends the test when the peer programs are missing. The base and
    // temporary folders both point at the drive root, so any swap file lands where SwapFilesIn
    // looks. DOS mode is off, and auto-save is on, which lets each add end in a save that the
    // tests then check.
    void SetUp() override {
        ASSERT_TRUE(testing::RequirePeers());
        zipper.SetBaseDirectory(drive.Root());
        zipper.SetTempDirectory(drive.Root());
        zipper.SetAutoSave(true);
        zipper.SetDOSMode(false);
        zipper.SetStoreOptions(kApplicationOptions);
    }
    // Adds each file (relative to the drive) by its full path, one call each.
    void AddAll(const std::vector<std::string>& files) {
        for (const std::string& f : files) zipper.AddMatchingFiles(drive.Path(f), 0);
    }
    // The archive as seen from the host, which is where the peer programs open it.
    std::string HostZip() const { return drive.HostPath("TAV123-2612151200.ZIP"); }

    TTempDrive drive;
    TAbZipper zipper;
};

TEST_F(PeerReaders, ApplicationRoadThreeFilesAddedOneByOne) {
    drive.WriteFile("Backup/$Details.txt", "Springfield Primary School\r\n20261214 - 16:02\r\n");
    drive.WriteFile("Backup/CAT.DBF", testing::TextLikeBytes(300 * 1024, 1));
    drive.WriteFile("Backup/COAUTH.DBF", testing::PseudoRandomBytes(50 * 1024, 2));
    std::vector<int> archiveProgress;
    // Progress is collected across every save. Only the last four values, which belong to the
    // final save of three items, are checked.
    zipper.OnArchiveProgress = [&](TAbObject&, uint8_t p, bool&) { archiveProgress.push_back(p); };

    zipper.SetFileName(drive.Path("TAV123-2612151200.ZIP"));
    AddAll({"Backup\\$Details.txt", "Backup\\CAT.DBF", "Backup\\COAUTH.DBF"});

    // The last save reports 30, 60, 90 after its three items, then 100.
    ASSERT_GE(archiveProgress.size(), 4u);
    EXPECT_EQ(std::vector<int>(archiveProgress.end() - 4, archiveProgress.end()), (std::vector<int>{30, 60, 90, 100}));
    EXPECT_EQ(PeerComplaints(HostZip()), "");
    const auto entries = PeerListing(HostZip());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "$Details.txt");
    EXPECT_EQ(entries[1].Name, "CAT.DBF");
    EXPECT_EQ(entries[2].Name, "COAUTH.DBF");
    // Method 8 is deflate: the 300 KiB text-like file compresses.
    EXPECT_EQ(entries[1].Method, 8);
    EXPECT_EQ(entries[2].Method, 0);  // incompressible: stored
    // The first item's local header starts at offset 0, so nothing precedes it in the archive.
    EXPECT_EQ(entries[0].HeaderOffset, 0);
    for (const auto& e : entries) {
        // Flags 0 means no general-purpose bits are set, so there is no data descriptor and no
        // encryption. Made-by 20 and needed 20 for deflate or 10 for stored are the ZIP format's
        // 2.0 and 1.0 versions.
        EXPECT_EQ(e.Flags, 0) << e.Name;
        EXPECT_EQ(e.MadeBy, 20) << e.Name;
        EXPECT_EQ(e.Needed, e.Method == 8 ? 20 : 10) << e.Name;
        EXPECT_TRUE(PeersExtractTo(HostZip(), e.Name, drive.HostPath("Backup/" + e.Name))) << e.Name;
    }
    // After the last save no VMS temporary file is left in the drive root.
    EXPECT_EQ(SwapFilesIn(drive.HostRoot()), 0);
}

// One case: the file size, whether the content is pseudo-random or a run of 'A', and the
// compression method the zipper is expected to choose.
struct EdgeFile {
    const char* label;
    size_t size;
    bool random;
    int method;
};

class PeerReadersEdgeFiles : public PeerReaders, public ::testing::WithParamInterface<EdgeFile> {};

TEST_P(PeerReadersEdgeFiles, OneFileArchiveIsReadBack) {
    const EdgeFile& p = GetParam();
    drive.WriteFile("in/DATA.BIN", p.random ? testing::PseudoRandomBytes(p.size, 9) : std::string(p.size, 'A'));
    zipper.SetFileName(drive.Path("TAV123-2612151200.ZIP"));
    AddAll({"in\\DATA.BIN"});
    EXPECT_EQ(PeerComplaints(HostZip()), "");
    const auto entries = PeerListing(HostZip());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Method, p.method);
    EXPECT_EQ(entries[0].Size, static_cast<int64_t>(p.size));
    // Only a stored entry's compressed size is known without compressing, and it equals the file
    // size.
    if (p.method == 0) {
        EXPECT_EQ(entries[0].CompressedSize, static_cast<int64_t>(p.size));
    }
    EXPECT_TRUE(PeersExtractTo(HostZip(), "DATA.BIN", drive.HostPath("in/DATA.BIN")));
}

// The empty file, the one-byte file and the 200000 random bytes all come out stored. Only the
// 200000 repeated A's are deflated. The label gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Sizes, PeerReadersEdgeFiles,
                         ::testing::Values(EdgeFile{"Empty", 0, false, 0}, EdgeFile{"OneByte", 1, false, 0},
                                           EdgeFile{"Incompressible", 200000, true, 0},
                                           EdgeFile{"Compressible", 200000, false, 8}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PeerReaders, FileOfOverHundredMegabytes) {
    if (std::getenv("TAVZIP_SANITIZED")) GTEST_SKIP() << "100 MB round trip runs in the plain build only";
    // 12345 extra bytes keep the size off any power-of-two boundary.
    const size_t size = 100 * 1024 * 1024 + 12345;
    {
        // Text-like data with some incompressible stretches, written in pieces.
        std::string data = testing::TextLikeBytes(size, 5);
        const std::string noise = testing::PseudoRandomBytes(1 << 20, 6);
        // A 1 MiB random stretch replaces the text every 16 MiB. The loop condition stops before a
        // stretch would run past the end, so it writes at 0, 16, …, 96 MiB (seven stretches) and
        // data keeps its size.
        for (size_t at = 0; at + noise.size() < size; at += 16 << 20) data.replace(at, noise.size(), noise);
        // Leaving this block frees the in-memory copy before the zipper runs.
        drive.WriteFile("big/CAT.DBF", data);
    }
    zipper.SetFileName(drive.Path("TAV123-2612151200.ZIP"));
    AddAll({"big\\CAT.DBF"});
    EXPECT_EQ(PeerComplaints(HostZip()), "");
    EXPECT_TRUE(PeersExtractTo(HostZip(), "CAT.DBF", drive.HostPath("big/CAT.DBF")));
    EXPECT_EQ(SwapFilesIn(drive.HostRoot()), 0);
}

// Foreign archives: made by a peer program in the drive's folder.
struct ForeignArchive {
    const char* label;
    const char* command;  // run in the drive's host folder; makes foreign.zip from a.txt and b.bin
};

class PeerReadersForeign : public PeerReaders, public ::testing::WithParamInterface<ForeignArchive> {};

// The foreign archive is copied aside untouched and then reopened by the zipper, which should see
// its two items. It is extended with ADDED.TXT, and the peers must still accept the result.
TEST_P(PeerReadersForeign, ItemsKeptByteForByteAndOneAdded) {
    drive.WriteFile("a.txt", testing::TextLikeBytes(70000, 3));
    drive.WriteFile("b.bin", testing::PseudoRandomBytes(3000, 4));
    drive.WriteFile("new/ADDED.TXT", testing::TextLikeBytes(20000, 8));
    std::string out;
    ASSERT_EQ(testing::RunCommand("cd " + ShellQuote(drive.HostRoot()) + " && " + GetParam().command, &out), 0) << out;
    const std::string original = drive.HostPath("original.zip");
    // The copy is the reference to compare against, because the zipper writes its result back to
    // foreign.zip.
    ASSERT_EQ(testing::RunCommand("cp " + ShellQuote(drive.HostPath("foreign.zip")) + " " + ShellQuote(original)), 0);

    zipper.SetFileName(drive.Path("foreign.zip"));
    // Setting the file name opens the existing archive, so its two entries are counted before
    // anything is added.
    EXPECT_EQ(zipper.Count(), 2);
    zipper.AddMatchingFiles(drive.Path("new\\ADDED.TXT"), 0);
    EXPECT_EQ(zipper.Count(), 3);

    const std::string result = drive.HostPath("foreign.zip");
    EXPECT_EQ(PeerComplaints(result), "");
    // Every original entry: same compressed bytes, CRC, method, extra field,
    // comment; the archive comment kept.
    const std::string compare = std::string(kPython) + " -c '\n"
                                "import sys,zipfile,struct\n"
                                "def raw(path):\n"
                                "  z=zipfile.ZipFile(path); f=open(path,\"rb\"); out={}\n"
                                "  for i in z.infolist():\n"
                                "    f.seek(i.header_offset); h=f.read(30); n,m=struct.unpack(\"<HH\",h[26:30])\n"
                                "    f.seek(i.header_offset+30+n+m)\n"
                                "    out[i.filename]=(f.read(i.compress_size),i.CRC,i.compress_type,i.extra,i.comment)\n"
                                "  return out,z.comment\n"
                                "a,ca=raw(sys.argv[1]); b,cb=raw(sys.argv[2])\n"
                                "bad=[k for k,v in a.items() if b.get(k)!=v]\n"
                                "sys.exit(\"differ: %r %r\"%(bad,ca!=cb) if bad or ca!=cb else 0)' " +
                                ShellQuote(original) + " " + ShellQuote(result);
    EXPECT_EQ(testing::RunCommand(compare, &out), 0) << out;
    EXPECT_TRUE(PeersExtractTo(result, "ADDED.TXT", drive.HostPath("new/ADDED.TXT")));
    EXPECT_TRUE(PeersExtractTo(result, "a.txt", drive.HostPath("a.txt")));
    // A stub in front stays in front.
    const std::string before = drive.ReadFile("original.zip"), after = drive.ReadFile("foreign.zip");
    // Only the stub case starts with MZ. Its printf stub is exactly 23 bytes, and those bytes must
    // still lead the rewritten archive.
    if (before.rfind("MZ", 0) == 0) {
        EXPECT_EQ(after.substr(0, 23), before.substr(0, 23));
    }
}

// Each command packs the same two files into a differently shaped archive. The cases are an
// archive comment with extra fields, streaming to standard output where -fd forces data
// descriptors (deflated and with -0 stored), and a prepended stub with offsets corrected by zip
// -A. The last two are a 7-Zip-made zip and a Python archive written through a wrapper with only
// write and flush, so zipfile cannot seek and streams its entries.
INSTANTIATE_TEST_SUITE_P(
    Programs, PeerReadersForeign,
    ::testing::Values(
        ForeignArchive{"ZipWithCommentAndExtraFields",
                       "echo 'survey archive comment' | /usr/bin/zip -q -z foreign.zip a.txt b.bin"},
        ForeignArchive{"ZipStreamedWithDataDescriptors", "/usr/bin/zip -q -fd - a.txt b.bin > foreign.zip"},
        ForeignArchive{"ZipStoredStreamedWithDataDescriptors", "/usr/bin/zip -q -0 -fd - a.txt b.bin > foreign.zip"},
        ForeignArchive{"ZipBehindAnExecutableStub",
                       "/usr/bin/zip -q inner.zip a.txt b.bin && (printf 'MZ stub of 24 bytes....'; cat inner.zip) "
                       "> foreign.zip && /usr/bin/zip -q -A foreign.zip"},
        ForeignArchive{"SevenZip", "/usr/bin/7z a -tzip -bd foreign.zip a.txt b.bin > /dev/null"},
        ForeignArchive{"PythonStreamedDescriptors",
                       "/usr/bin/python3 -c 'import zipfile,sys\n"
                       "class W:\n"
                       "  def __init__(s,f): s.f=f\n"
                       "  def write(s,b): return s.f.write(b)\n"
                       "  def flush(s): s.f.flush()\n"
                       "with zipfile.ZipFile(W(open(\"foreign.zip\",\"wb\")),\"w\",zipfile.ZIP_DEFLATED) as z:\n"
                       "  z.comment=b\"python made\"\n"
                       "  z.write(\"a.txt\"); z.write(\"b.bin\")'"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tavzip
