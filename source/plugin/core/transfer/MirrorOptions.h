// Options of one mirror operation, and of a layer's live mirror effect.
#pragma once

#include <cstdint>

namespace Transfer {

struct MirrorOptions {
    // Which side of the mirror axis is the source.
    enum Direction : std::int32_t {
        // Both sides: every vertex takes the weights of its mirror position.
        flip = 0,
        positiveToNegative = 1,
        negativeToPositive = 2,
        // Decided per operation from the changed vertices.
        guess = 3,
    };

    std::int32_t direction = guess;
    bool mirrorWeights = false;
    bool mirrorMask = false;
    bool mirrorDq = false;

    // Reads the direction the way the layers command numbers it:
    // 1 positive to negative, 2 guess, 3 flip, anything else negative to positive.
    static Direction directionFromCommandValue(int value);
};

} // namespace Transfer
