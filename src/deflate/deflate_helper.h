// The settings record of one compression and its option letters.
//
// TAbDeflateHelper carries what the caller wants (block types, lazy matching,
// search effort, window size, checksum kind, progress handler) and receives
// two results (SourceBytesRead, BytesWritten). The three search parameters
// and Options have setters: a change through a setter marks the record as
// hand-tuned (OptionLetter '?'), and a search parameter below 4 other than -1
// ("no limit") is raised to 4, the shortest length worth searching for.
// SetOption applies one of the preset letters ('0', '2', 'f', 'n', 's', 'x');
// the letter already current changes nothing, which is why callers apply '0'
// before their real letter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavzip {

// Bits of TAbDeflateHelper::Options.
constexpr int32_t OptStoredBlocks = 1;   // stored blocks allowed
constexpr int32_t OptStaticBlocks = 2;   // fixed-code blocks allowed
constexpr int32_t OptDynamicBlocks = 4;  // dynamic blocks allowed
constexpr int32_t OptLazyMatching = 8;   // defer a match by one byte to find a longer one
constexpr int32_t OptDeflate64 = 16;     // 64 KiB window, lengths up to 65536
constexpr int32_t OptAdler32 = 32;       // checksum is Adler-32 instead of CRC-32

// Called with the share of the source processed, 0 to 100. May throw to abort.
using TAbProgressHandler = std::function<void(int percentDone)>;

class TAbDeflateHelper {
public:
    TAbDeflateHelper() = default;

    // Copies every setting, including OptionLetter, but not the two results.
    void Assign(const TAbDeflateHelper& other);

    // Applies a preset letter; A-Z count as a-z; unknown or current letters
    // change nothing.
    void SetOption(char letter);

    int32_t SufficientLength() const { return sufficientLength_; }
    int32_t MaxChainLength() const { return maxChainLength_; }
    int32_t LazyMatchLimit() const { return lazyMatchLimit_; }
    int32_t Options() const { return options_; }
    char OptionLetter() const { return optionLetter_; }

    // Each setter: a new value below 4 (other than -1) becomes 4; any new
    // value makes OptionLetter '?'; the current value changes nothing.
    void SetSufficientLength(int32_t value);
    void SetMaxChainLength(int32_t value);
    void SetLazyMatchLimit(int32_t value);
    // A new value makes OptionLetter '?'.
    void SetOptions(int32_t value);

    // Plain settings.
    // The check value an encryption stream would take together with a
    // passphrase (the item's DOS time x 65536). This program never encrypts:
    // a passphrase is refused, so the value is set and copied but read by
    // nothing.
    int32_t EncryptionCheckValue = -1;
    std::string LogFileName;
    TAbProgressHandler ProgressHandler;
    int32_t PartialOutputSize = 0;  // used by a decompressor only
    std::string Passphrase;
    int32_t SourceSize = 0;          // -1: ask the source for its size
    int32_t SlidingWindowSize = 32768;  // a power of two

    // Results, filled in by Deflate.
    int32_t BytesWritten = 0;
    int32_t SourceBytesRead = 0;

private:
    friend class TAbDeflateSettingsAccess;

    int32_t sufficientLength_ = 8;
    int32_t maxChainLength_ = 32;
    int32_t lazyMatchLimit_ = 16;
    int32_t options_ = 15;
    char optionLetter_ = 'n';

    // Sets a search parameter through the raise-to-4 rule.
    void SetSearchParameter(int32_t& field, int32_t value);
    // Applies one row of the letter table.
    void ApplyPreset(char letter, int32_t options, int32_t sufficient, int32_t chain,
                     int32_t lazy);
};

// Internal access for the compressor's working copy: replaces a "no limit"
// (-1) by the largest 32-bit value without marking the record as hand-tuned.
class TAbDeflateSettingsAccess {
public:
    static void ExpandUnlimited(TAbDeflateHelper& helper);
};

}  // namespace tavzip
