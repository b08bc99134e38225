// archive_bench ARCHIVE FILE... [--no-zip] [--segment-kib N]
//
// Performs the application's archive road: a new archive ARCHIVE, each FILE
// added by its full path, one call each, with AutoSave on and the window's
// settings (store options strip drive, strip path, remove dots, freshen;
// best method, normal deflation; base and swap folder = ARCHIVE's folder).
// ARCHIVE is left for inspection. Prints the wall time and the peak resident
// memory of the process.
//
// Unless --no-zip is given, Info-ZIP `zip -6` then packs the same files into
// ARCHIVE.zip6.zip in the same run (a child process, its peak memory taken
// by /usr/bin/time) and its wall time and
// peak memory are printed beside ours, with the ratio of the wall times.
// Every file is read once beforehand so that both start from a warm cache.
//
// --segment-kib N runs the compressor's two-core parse with segments of N
// KiB instead of its built-in size (N below 0: one core), to show what the
// segments in flight cost in memory and time.
//
// Paths are host paths (or drive paths such as C:\data\CAT.DBF); host paths
// are turned into drive paths through the drive table.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_errors.h"
#include "archive/zipper.h"
#include "deflate/segment_parse.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string DrivePath(const std::string& path) {
    if (path.find(':') != std::string::npos) return path;
    char resolved[4096];
    const std::string host = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    const std::string drive = tavzip::DrivePathOf(host);
    if (drive.empty()) {
        std::fprintf(stderr, "archive_bench: %s is on no drive\n", path.c_str());
        std::exit(2);
    }
    return drive;
}

// Runs argv[0] directly (no shell) and returns its exit status.
int Spawn(const std::vector<std::string>& args, rusage& usage) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (wait4(pid, &status, 0, &usage) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WarmUp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool runZip = true;
    int segmentKib = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-zip")
            runZip = false;
        else if (std::string(argv[i]) == "--segment-kib" && i + 1 < argc)
            segmentKib = std::atoi(argv[++i]);
        else
            args.emplace_back(argv[i]);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: archive_bench ARCHIVE FILE... [--no-zip] [--segment-kib N]\n");
        return 2;
    }
    const std::string hostArchive = args[0];
    std::remove(hostArchive.c_str());
    { std::ofstream touch(hostArchive); }  // so that its folder resolves to a drive path
    const std::string archive = DrivePath(hostArchive);
    std::remove(hostArchive.c_str());
    const std::string folder = archive.substr(0, archive.find_last_of('\\') + 1);
    std::vector<std::string> files;
    int64_t total = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        WarmUp(args[i]);
        files.push_back(DrivePath(args[i]));
        total += tavzip::FileSizeOf(files.back());
    }

    std::unique_ptr<tavzip::TAbDfSegmentLayoutScope> layout;
    if (segmentKib != 0)
        layout = std::make_unique<tavzip::TAbDfSegmentLayoutScope>(segmentKib < 0 ? -1 : segmentKib * 1024,
                                                                   tavzip::kBuiltInSegmentLayout.joinSpan);
    const auto start = Clock::now();
    try {
        tavzip::TAbZipper zipper;
        zipper.SetBaseDirectory(folder);
        zipper.SetTempDirectory(folder);
        zipper.SetAutoSave(true);
        zipper.SetDOSMode(false);
        zipper.SetStoreOptions({tavzip::soStripDrive, tavzip::soStripPath, tavzip::soRemoveDots, tavzip::soFreshen});
        zipper.OnProcessItemFailure = [](tavzip::TAbObject&, tavzip::TAbArchiveItem& item, tavzip::TAbProcessType,
                                         tavzip::TAbErrorClass, int32_t code) {
            std::fprintf(stderr, "archive_bench: item %s failed (code %d)\n", item.Name().c_str(), code);
        };
        zipper.SetFileName(archive);
        for (const std::string& f : files) zipper.AddMatchingFiles(f, 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "archive_bench: %s\n", e.what());
        return 1;
    }
    const double ours = std::chrono::duration<double>(Clock::now() - start).count();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::ifstream made(hostArchive, std::ios::binary | std::ios::ate);
    std::printf("data        %.1f MB in %zu files\n", static_cast<double>(total) / 1e6, files.size());
    std::printf("tavzip      wall %.3f s  peak RSS %ld KiB  archive %lld bytes\n", ours, self.ru_maxrss,
                static_cast<long long>(made.tellg()));

    if (runZip) {
        const std::string zipOut = hostArchive + ".zip6.zip";
        std::remove(zipOut.c_str());
        // A child's peak memory on Linux includes its parent's at the fork,
        // so zip runs under /usr/bin/time, a small process, which reports
        // zip's own peak.
        const std::string peakFile = hostArchive + ".zip6.peak";
        std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", "-o", peakFile,
                                            "/usr/bin/zip", "-6", "-q", "-j", zipOut};
        for (size_t i = 1; i < args.size(); ++i) command.push_back(args[i]);
        rusage children{};
        const auto zipStart = Clock::now();
        const int rc = Spawn(command, children);
        const double zipTime = std::chrono::duration<double>(Clock::now() - zipStart).count();
        std::ifstream peak(peakFile);
        peak >> children.ru_maxrss;
        std::remove(peakFile.c_str());
        std::ifstream zipMade(zipOut, std::ios::binary | std::ios::ate);
        std::printf("zip -6      wall %.3f s  peak RSS %ld KiB  archive %lld bytes%s\n", zipTime, children.ru_maxrss,
                    static_cast<long long>(zipMade.tellg()), rc == 0 ? "" : "  (zip failed)");
        std::printf("ratio       %.2fx the wall time of zip -6\n", ours / zipTime);
    }
    return 0;
}
