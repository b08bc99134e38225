// libdeflate_timing FILE LEVEL REPEAT
//
// Compresses FILE as raw deflate with Debian's libdeflate at LEVEL, REPEAT
// times, and prints one line: the best time in seconds and the compressed
// size. deflate_bench runs it beside its own rows, so that the distance to
// a whole-buffer compressor shows in the same run. Built only when the
// library is installed.
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: libdeflate_timing FILE LEVEL REPEAT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<char> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int level = std::atoi(argv[2]);
    const int repeat = std::max(1, std::atoi(argv[3]));
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) return 1;
    std::vector<char> out(libdeflate_deflate_compress_bound(compressor, input.size()));
    double best = 1e30;
    size_t size = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        size = libdeflate_deflate_compress(compressor, input.data(), input.size(), out.data(), out.size());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    libdeflate_free_compressor(compressor);
    std::printf("%.6f %zu\n", best, size);
    return size > 0 ? 0 : 1;
}
