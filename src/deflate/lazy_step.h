// One turn of the match loop with one-step lazy matching.
//
// The serial loop and the segment parse run the same turn, so that both
// make the same tokens from the same state. A turn searches the current
// position and then either holds a match back (pending), takes it, or
// emits a literal; the sink receives the tokens in order:
//   Literal(byte, joined): joined is set when a match follows in the same
//     turn (a held-back match displaced by a longer one that is taken at
//     once), so no block can be cut between the two;
//   Match(length, distance).
// The state between turns is the pending match, if any; its literal is the
// byte before the current position.
#pragma once

#include <cstdint>

#include "deflate/input_window.h"

namespace tavzip {

// A 3-byte match further back than this costs more than three literals.
constexpr int32_t kTooFarForThree = 4096;

struct TAbDfPending {
    bool pending = false;
    int32_t length = 0;
    int32_t distance = 0;
    uint8_t literal = 0;

    // Same future: the literal is the byte before the position, so equal
    // data gives it equal.
    bool SameAs(const TAbDfPending& other) const {
        return pending == other.pending && (!pending || (length == other.length && distance == other.distance));
    }
};

template <class Sink>
inline void LazyMatchTurn(TAbDfInputWindow& window, int32_t sufficientLength, int32_t lazyMatchLimit,
                          TAbDfPending& p, Sink& sink) {
    int32_t length = 0;
    int32_t distance = 0;
    uint8_t literal = 0;
    bool found = window.SeekMatch(sufficientLength, p.pending ? p.length : 0, length, distance, literal);
    if (found && length == 3 && distance > kTooFarForThree) found = false;

    if (found) {
        const bool takeNow = length >= lazyMatchLimit;
        if (p.pending) sink.Literal(p.literal, takeNow);
        p.pending = true;
        p.length = length;
        p.distance = distance;
        p.literal = literal;
        window.StepOne();
        if (takeNow) {
            sink.Match(length, distance);
            window.Advance(length - 1, length - 1);
            p.pending = false;
        }
    } else if (p.pending) {
        sink.Match(p.length, p.distance);
        window.Advance(p.length - 1, p.length - 2);
        p.pending = false;
    } else {
        sink.Literal(literal, false);
        window.StepOne();
    }
}

}  // namespace tavzip
