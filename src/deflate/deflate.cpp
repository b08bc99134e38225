// Deflate: settles the settings of one call and runs the selected mode.
//
// The caller's settings record is copied into a working record (defaults
// when there is none), which the match loop's text check may change; the
// caller's record receives only the two results. The low three bits of
// Options pick the mode: stored blocks only, fixed codes only, dynamic
// codes only, or the cheapest of the three for every block.
#include "deflate/deflate.h"

#include <memory>

#include "deflate/match_loop.h"
#include "platform/file_stream.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// The compressor's optional log: a write-only file that always receives the
// same two lines and nothing more. There is no detailed log in this code and
// no switch that turns one on; the text is the log's fixed content, kept
// word for word because the log file's bytes are part of what is promised.
void WriteLogNote(const std::string& fileName) {
    TFileStream log(fileName, fmCreate | fmShareDenyWrite);
    static const char kNote[] =
        "DEFLATING STREAM...\r\nNeed to recompile the app with UseLogging turned on\r\n";
    log.WriteBuffer(kNote, static_cast<int32_t>(sizeof kNote - 1));
}

uint32_t RunMode(TStream& source, TStream& dest, TAbDeflateHelper& settings) {
    switch (settings.Options() & 7) {
        case OptStoredBlocks: return StoreOnlyDeflate(source, dest, settings);
        case OptStaticBlocks: return DeflateStaticDynamic(source, dest, settings, TAbDfBlockMode::FixedOnly);
        case OptDynamicBlocks: return DeflateStaticDynamic(source, dest, settings, TAbDfBlockMode::DynamicOnly);
        default: return DeflateStaticDynamic(source, dest, settings, TAbDfBlockMode::Cheapest);
    }
}

}  // namespace

uint32_t Deflate(TStream* aSource, TStream* aDest, TAbDeflateHelper* aHelper) {
    Assert(aSource != nullptr, "Deflate: aSource stream cannot be nil");
    Assert(aDest != nullptr, "Deflate: aDest stream cannot be nil");
    if (aHelper != nullptr)
        Assert((aHelper->Options() & 7) != 0, "Deflate: aHelper.Options must enable some kind of archiving");

    TAbDeflateHelper settings;
    if (aHelper != nullptr) settings.Assign(*aHelper);
    const int64_t sourceStart = aSource->Position();
    const int64_t destStart = aDest->Position();

    if (!settings.ProgressHandler) settings.SourceSize = 0;
    else if (settings.SourceSize == -1) settings.SourceSize = static_cast<int32_t>(aSource->Size());
    if ((settings.Options() & OptLazyMatching) == 0) settings.SetLazyMatchLimit(0);
    TAbDeflateSettingsAccess::ExpandUnlimited(settings);

    if (!settings.LogFileName.empty()) WriteLogNote(settings.LogFileName);
    // Encrypted output needs the zip encryption stream, which this program
    // does not carry; refusing beats writing the data in clear.
    if (!settings.Passphrase.empty())
        throw EAbDeflateError("Vantrel deflate error. (Internal cause: encryption is not supported)");

    uint32_t checksum;
    try {
        checksum = RunMode(*aSource, *aDest, settings);
    } catch (const EAbInternalDeflateError& e) {
        throw EAbDeflateError(std::string("Vantrel deflate error. (Internal cause: ") + e.what() + ")");
    }

    if (aHelper != nullptr) {
        aHelper->SourceBytesRead = static_cast<int32_t>(aSource->Position() - sourceStart);
        aHelper->BytesWritten = static_cast<int32_t>(aDest->Position() - destStart);
    }
    return checksum;
}

}  // namespace tavzip
