// Fuzz target of the PE version-resource reader: any bytes must give a
// version string or EVersionInfoError, never a crash, a hang or a read
// outside the input.

#include <cstddef>
#include <cstdint>

#include "formats/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)tavzip::ReadPeFileVersion(data, size);
    } catch (const tavzip::EVersionInfoError&) {
    }
    return 0;
}
