// deflate_bench FILE [--out DEFLATED] [--repeat N] [--ours-only] [--one-thread] [--segment-kib N]
//
// Compresses FILE with our deflate (option 'n', as item compression uses
// it) and with zlib's deflate at levels 1, 5, 6 and 9, and prints for each
// the throughput in MB/s (input megabytes, 10^6 bytes, per second of the
// best of N rounds, in which the compressors take turns), the compressed
// size, the time relative to zlib level 6 and the CPU time of the best
// round (above the wall time when our compressor uses two cores). With --out, our raw deflate stream is written to DEFLATED. Our output
// is inflated with zlib once, as a check, before any timing counts.
// --ours-only skips the zlib runs (for profiling); --one-thread keeps our
// match loop on the calling thread, as on a machine with one core;
// --segment-kib N runs the two-core parse with segments of N KiB instead of
// its built-in size. When libdeflate_timing
// was built beside this program (Debian's libdeflate is installed), its
// level 6 is timed in the same run as one more row.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deflate/deflate.h"
#include "deflate/segment_parse.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

struct Result {
    std::string name;
    double seconds = 1e30;
    size_t size = 0;
    double cpuSeconds = -1;  // unknown for a child process
};

Bytes ZlibDeflate(const Bytes& input, int level) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&zs, static_cast<uLong>(input.size())));
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

bool ZlibInflatesTo(const Bytes& compressed, const Bytes& expected) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    Bytes out(expected.size() + 1);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.total_out == expected.size() &&
                    std::equal(expected.begin(), expected.end(), out.begin());
    inflateEnd(&zs);
    return ok;
}

// The source stream is prepared once; each run rewinds it, as a file stream
// would be read from its start. The output goes to a stream emptied for the
// run, whose memory a first run has already touched, as libdeflate_timing
// compresses into a buffer made before its clock starts.
size_t OurDeflate(tavzip::TMemoryStream& source, tavzip::TMemoryStream& dest) {
    source.SetPosition(0);
    dest.SetSize(0);
    dest.SetPosition(0);
    tavzip::TAbDeflateHelper helper;
    helper.SetOption('0');
    helper.SetOption('n');
    helper.SourceSize = static_cast<int32_t>(source.Size());
    tavzip::Deflate(source, dest, &helper);
    return dest.Data().size();
}

// Runs libdeflate_timing from this program's folder; false when it is not
// there or fails. It prints the best seconds and the compressed size.
bool LibdeflateTime(const std::string& file, int level, int repeat, Result& result) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    std::string program(self, static_cast<size_t>(n));
    program = program.substr(0, program.find_last_of('/') + 1) + "libdeflate_timing";
    if (access(program.c_str(), X_OK) != 0) return false;
    if (file.find('\'') != std::string::npos || program.find('\'') != std::string::npos) return false;
    const std::string command = "'" + program + "' '" + file + "' " + std::to_string(level) + " " +
                                std::to_string(repeat);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    double seconds = 0;
    size_t size = 0;
    const bool read = std::fscanf(pipe, "%lf %zu", &seconds, &size) == 2;
    const bool ok = pclose(pipe) == 0 && read;
    if (ok && seconds < result.seconds) result = {"libdeflate " + std::to_string(level), seconds, size, -1};
    return ok;
}

// Process CPU time in seconds (all threads).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times one run into r, keeping the best wall time and the CPU time of that run.
template <typename F>
void TimeRun(Result& r, F&& run) {
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    const size_t size = run();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (s < r.seconds) {
        r.seconds = s;
        r.cpuSeconds = CpuSeconds() - cpuStart;
    }
    r.size = size;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    std::string outFile;
    int repeat = 3;
    bool oursOnly = false;  // for profiling the compressor alone
    bool oneThread = false;
    int segmentKib = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) outFile = argv[++i];
        else if (std::strcmp(argv[i], "--ours-only") == 0) oursOnly = true;
        else if (std::strcmp(argv[i], "--one-thread") == 0) oneThread = true;
        else if (std::strcmp(argv[i], "--segment-kib") == 0 && i + 1 < argc) segmentKib = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: deflate_bench FILE [--out DEFLATED] [--repeat N] [--ours-only] [--one-thread] [--segment-kib N]\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
    }
    const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // A layout below zero keeps the loop on one core for the whole run.
    std::optional<tavzip::TAbDfSegmentLayoutScope> oneCore;
    if (oneThread) oneCore.emplace(-1, 0);
    else if (segmentKib > 0) oneCore.emplace(segmentKib * 1024, tavzip::kBuiltInSegmentLayout.joinSpan);

    tavzip::TMemoryStream source;
    source.WriteBuffer(input.data(), static_cast<int32_t>(input.size()));
    tavzip::TMemoryStream dest;
    OurDeflate(source, dest);
    const Bytes ours = dest.Data();
    if (!ZlibInflatesTo(ours, input)) {
        std::fprintf(stderr, "our output does not inflate back to the input\n");
        return 1;
    }
    if (!outFile.empty()) {
        std::ofstream out(outFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
    }

    // The compressors take turns, round after round, so that a change in the
    // machine's load falls on all of them alike; each keeps its best round.
    std::vector<Result> results(5);
    results[0].name = "tavzip 'n'";
    const int levels[] = {1, 5, 6, 9};
    for (int k = 0; k < 4; ++k) results[static_cast<size_t>(k + 1)].name = "zlib " + std::to_string(levels[k]);
    Result libdeflate;
    bool haveLibdeflate = !oursOnly;
    for (int round = 0; round < repeat; ++round) {
        TimeRun(results[0], [&] { return OurDeflate(source, dest); });
        if (oursOnly) continue;
        for (int k = 0; k < 4; ++k)
            TimeRun(results[static_cast<size_t>(k + 1)], [&] { return ZlibDeflate(input, levels[k]).size(); });
        if (haveLibdeflate) haveLibdeflate = LibdeflateTime(file, 6, 1, libdeflate);
    }
    if (oursOnly) {
        std::printf("tavzip 'n': %.1f MB/s, %zu bytes, %.2f s CPU\n",
                    static_cast<double>(input.size()) / 1e6 / results[0].seconds, results[0].size,
                    results[0].cpuSeconds);
        return 0;
    }
    if (haveLibdeflate) results.push_back(libdeflate);
    const double zlib6 = results[3].seconds;

    std::printf("%s: %zu bytes, best of %d rounds\n", file.c_str(), input.size(), repeat);
    std::printf("%-12s %10s %14s %8s %12s %8s\n", "compressor", "MB/s", "compressed", "ratio", "time/zlib6", "CPU s");
    for (const Result& r : results) {
        std::printf("%-12s %10.1f %14zu %7.2f%% %12.2f", r.name.c_str(),
                    static_cast<double>(input.size()) / 1e6 / r.seconds, r.size,
                    100.0 * static_cast<double>(r.size) / static_cast<double>(input.size()), r.seconds / zlib6);
        if (r.cpuSeconds >= 0) std::printf(" %8.2f\n", r.cpuSeconds);
        else std::printf(" %8s\n", "-");
    }
    return 0;
}
