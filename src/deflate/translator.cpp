// Length and distance translation: three small tables filled from the base
// values, then carried forward (design notes in translator.h).
#include "deflate/translator.h"

#include <cstring>

#include "deflate/code_tables.h"
#include "platform/platform_error.h"

namespace tavzip {
namespace {

// Replaces every slot by the largest value seen so far from the start.
void CarryForward(uint8_t* table, int size) {
    uint8_t largest = 0;
    for (int i = 0; i < size; ++i) {
        if (table[i] > largest) largest = table[i];
        table[i] = largest;
    }
}

}  // namespace

TAbDfTranslator::TAbDfTranslator() {
    std::memset(lengths_, 0, sizeof lengths_);
    std::memset(mediumDistances_, 0, sizeof mediumDistances_);
    std::memset(shortDistances_, 0, sizeof shortDistances_);
    for (int i = 0; i < 28; ++i) lengths_[LengthBase[i] - 3] = static_cast<uint8_t>(i);
    lengths_[255] = 28;  // length 258
    CarryForward(lengths_, 256);
    for (int d = 0; d < 16; ++d) shortDistances_[DistanceBase[d] - 1] = static_cast<uint8_t>(d);
    CarryForward(shortDistances_, 256);
    for (int d = 16; d < 30; ++d)
        mediumDistances_[((DistanceBase[d] - 1) >> 7) - 2] = static_cast<uint8_t>(d);
    CarryForward(mediumDistances_, 256);
    longDistances_[0] = 30;
    longDistances_[1] = 31;
}

const TAbDfTranslator& SharedTranslator() {
    static const TAbDfTranslator instance;
    return instance;
}

}  // namespace tavzip
