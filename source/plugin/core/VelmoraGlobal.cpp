/*
 * Converts mirror axes to and from their one-letter text; other text reads as UNDEFINED_AXIS, so
 * "undefined" also comes back as the value it was made from.
 */
#include "VelmoraGlobal.h"

namespace VelmoraGlobal {

std::string axisToString(Axis axis) {
    switch (axis) {
    case X:
        return "x";
    case Y:
        return "y";
    case Z:
        return "z";
    default:
        return "undefined";
    }
}

Axis stringToAxis(const std::string& text) {
    if (text == "x") {
        return X;
    }
    if (text == "y") {
        return Y;
    }
    if (text == "z") {
        return Z;
    }
    return UNDEFINED_AXIS;
}

} // namespace VelmoraGlobal
