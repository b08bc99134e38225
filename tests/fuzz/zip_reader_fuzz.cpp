// Fuzz target of the zip reader and writer: arbitrary bytes are opened as an
// existing ".ZIP" through the zipper, a file is added to it, and whatever the
// writer then produced must open again with the same number of items. Any
// bytes must end in an archive error or a host error, never in a crash, a
// hang, a read outside a buffer, or an archive the reader itself refuses.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/archive_errors.h"
#include "archive/zipper.h"
#include "platform/drive_table.h"
#include "platform/platform_error.h"

namespace {

std::string hostRoot;

void WriteHost(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
}

void Configure(tavzip::TAbZipper& zipper) {
    zipper.SetBaseDirectory("F:\\");
    zipper.SetTempDirectory("F:\\");
    zipper.SetAutoSave(true);
    zipper.SetStoreOptions({tavzip::soStripDrive, tavzip::soStripPath, tavzip::soRemoveDots, tavzip::soFreshen});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tavzip-zipfuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    hostRoot = pattern;
    const std::string table = "C=fixed:/;F=fixed:" + hostRoot;
    setenv("TAVZIP_DRIVES", table.c_str(), 1);
    tavzip::TDriveTable::Reload();
    const std::string source = "added file, added file, added file\r\n";
    WriteHost(hostRoot + "/src.txt", reinterpret_cast<const uint8_t*>(source.data()), source.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteHost(hostRoot + "/in.ZIP", data, size);
    int items = -1;
    try {
        tavzip::TAbZipper zipper;
        Configure(zipper);
        zipper.SetFileName("F:\\in.ZIP");
        zipper.AddMatchingFiles("F:\\src.txt", 0);
        items = zipper.Count();
        zipper.SetFileName("");
    } catch (const tavzip::EAbException&) {
        return 0;
    } catch (const tavzip::EPlatformError&) {
        return 0;
    }
    // The writer's own output must read back.
    tavzip::TAbZipper again;
    Configure(again);
    again.SetFileName("F:\\in.ZIP");
    if (again.Count() != items) abort();
    again.SetFileName("");
    return 0;
}
