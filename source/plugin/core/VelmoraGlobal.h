// Names and small types shared across the plug-in.
#pragma once

#include <cstdint>
#include <string>

namespace VelmoraGlobal {

// Mirror axis: the plane through the origin whose coordinate on this axis is negated.
enum Axis : std::int32_t {
    X = 0,
    Y = 1,
    Z = 2,
    // Any text that is not "x", "y" or "z"; treated as x wherever a coordinate is taken.
    UNDEFINED_AXIS = 3,
};

// "x", "y", "z"; "undefined" for any other value.
std::string axisToString(Axis axis);
// Exact, case-sensitive reading of axisToString's texts; UNDEFINED_AXIS for anything else.
Axis stringToAxis(const std::string& text);

} // namespace VelmoraGlobal
