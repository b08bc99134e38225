// The settings record: setters with the raise-to-4 rule and the letter table.
#include "deflate/deflate_helper.h"

#include <limits>

namespace tavzip {

// Writes the private fields directly, so the raise-to-4 rule is not applied again and the letter
// is copied as it stands rather than turned into '?'.
void TAbDeflateHelper::Assign(const TAbDeflateHelper& other) {
    sufficientLength_ = other.sufficientLength_;
    maxChainLength_ = other.maxChainLength_;
    lazyMatchLimit_ = other.lazyMatchLimit_;
    options_ = other.options_;
    optionLetter_ = other.optionLetter_;
    EncryptionCheckValue = other.EncryptionCheckValue;
    LogFileName = other.LogFileName;
    ProgressHandler = other.ProgressHandler;
    PartialOutputSize = other.PartialOutputSize;
    Passphrase = other.Passphrase;
    SourceSize = other.SourceSize;
    SlidingWindowSize = other.SlidingWindowSize;
}

void TAbDeflateHelper::SetSearchParameter(int32_t& field, int32_t value) {
    if (value == field) return;
    // Any new value marks the record hand-tuned, even when it is raised to the value already held:
    // with the field at 4, setting 2 stores 4 and still sets '?'. Deflate's SetLazyMatchLimit(0)
    // thus stores 4, not 0.
    field = (value != -1 && value < 4) ? 4 : value;
    optionLetter_ = '?';
}

void TAbDeflateHelper::SetSufficientLength(int32_t value) { SetSearchParameter(sufficientLength_, value); }
void TAbDeflateHelper::SetMaxChainLength(int32_t value) { SetSearchParameter(maxChainLength_, value); }
void TAbDeflateHelper::SetLazyMatchLimit(int32_t value) { SetSearchParameter(lazyMatchLimit_, value); }

void TAbDeflateHelper::SetOptions(int32_t value) {
    if (value == options_) return;
    options_ = value;
    optionLetter_ = '?';
}

void TAbDeflateHelper::ApplyPreset(char letter, int32_t options, int32_t sufficient,
                                   int32_t chain, int32_t lazy) {
    // Bypasses the setters: the preset values go in unchanged and the letter is the one given.
    options_ = options;
    sufficientLength_ = sufficient;
    maxChainLength_ = chain;
    lazyMatchLimit_ = lazy;
    optionLetter_ = letter;
}

void TAbDeflateHelper::SetOption(char letter) {
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (letter == optionLetter_) return;
    // kept clears the low four bits (the three block types and lazy matching) and keeps the rest,
    // such as Deflate64 and Adler-32; 0xF turns on all four, so '0' leaves stored blocks only with
    // no lazy matching, while 'f' and 's' add the block types to the current bits and leave the
    // lazy bit as it was.
    const int32_t kept = options_ & ~0xF;
    constexpr int32_t kBlockBits = OptStoredBlocks | OptStaticBlocks | OptDynamicBlocks;
    switch (letter) {
        case '0': ApplyPreset(letter, kept | OptStoredBlocks, 8, 32, 16); break;
        case '2': ApplyPreset(letter, kept | 0xF, 8, 32, 16); break;
        case 'f': ApplyPreset(letter, options_ | kBlockBits, 4, 32, 6); break;
        case 'n': ApplyPreset(letter, kept | 0xF, 16, 32, 24); break;
        case 's': ApplyPreset(letter, options_ | kBlockBits, 4, 4, 4); break;
        case 'x': ApplyPreset(letter, kept | 0xF, 64, 4096, 258); break;
        default: break;
    }
}

void TAbDeflateSettingsAccess::ExpandUnlimited(TAbDeflateHelper& helper) {
    constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
    if (helper.sufficientLength_ == -1) helper.sufficientLength_ = kNoLimit;
    if (helper.lazyMatchLimit_ == -1) helper.lazyMatchLimit_ = kNoLimit;
    if (helper.maxChainLength_ == -1) helper.maxChainLength_ = kNoLimit;
}

}  // namespace tavzip
