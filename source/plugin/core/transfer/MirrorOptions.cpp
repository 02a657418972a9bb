/*
 * Translates the layers command's direction numbers, which differ from the enum's own: command 3
 * is flip, stored as 0.
 */
#include "MirrorOptions.h"

namespace Transfer {

MirrorOptions::Direction MirrorOptions::directionFromCommandValue(int value) {
    switch (value) {
    case 1:
        return positiveToNegative;
    case 2:
        return guess;
    case 3:
        return flip;
    default:
        return negativeToPositive;
    }
}

} // namespace Transfer
