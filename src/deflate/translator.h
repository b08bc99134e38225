// Length and distance to deflate symbol, in constant time.
//
// Three 256-byte tables and a 2-byte one: lengths 3-258 index the length
// table directly; distances 1-256 index the short table, 257-32768 the
// medium table by ((distance - 1) div 128) - 2 (every medium base is 1 more
// than a multiple of 128, so a slot never straddles two symbols), and the
// Deflate64 distances above 32768 the long table. Each table is filled by
// marking the slot of every base value with its symbol and then carrying
// the largest symbol seen so far forward.
#pragma once

#include <cstdint>

#include "platform/platform_error.h"

namespace tavzip {

class TAbDfTranslator {
public:
    TAbDfTranslator();

    // length 3..65536 -> literal/length symbol 257..285 (every length above
    // 258 is Deflate64's 285).
    int TranslateLength(int length) const {
        Assert(length >= 3 && length <= 65536, "TAbDfTranslator.Translate: length should be 3..65536");
        return LengthSymbol(length);
    }
    // distance 1..65536 -> distance symbol 0..31.
    int TranslateDistance(int distance) const {
        Assert(distance >= 1 && distance <= 65536, "TAbDfTranslator.Translate: distance should be 1..65536");
        return DistanceSymbol(distance);
    }

    // Unchecked forms for the token encoder, whose tokens are known valid.
    int LengthSymbol(int length) const {
        return length <= 258 ? lengths_[length - 3] + 257 : 285;
    }
    int DistanceSymbol(int distance) const {
        if (distance <= 256) return shortDistances_[distance - 1];
        if (distance <= 32768) return mediumDistances_[((distance - 1) >> 7) - 2];
        return longDistances_[distance > 49152 ? 1 : 0];
    }

    // distance 1..32768 (plain deflate), the two tables picked without a
    // branch.
    int PlainDistanceSymbol(int distance) const {
        const int shortIndex = (distance - 1) & 0xFF;
        const int mediumIndex = (((distance - 1) >> 7) - 2) & 0xFF;
        const int fromShort = shortDistances_[shortIndex];
        const int fromMedium = mediumDistances_[mediumIndex];
        return distance <= 256 ? fromShort : fromMedium;
    }

private:
    uint8_t lengths_[256];
    uint8_t longDistances_[2];
    uint8_t mediumDistances_[256];
    uint8_t shortDistances_[256];
};

// The one instance, built before first use and only read afterwards.
const TAbDfTranslator& SharedTranslator();

}  // namespace tavzip
