// Array of colours.
#pragma once

#include <maya/MColor.h>
#include <maya/MHostArray.h>

#include <iosfwd>

// Adds no state or methods of its own; constructors and behaviour come from MHostArray<MColor>.
class MColorArray : public MHostArray<MColor> {
public:
    using MHostArray<MColor>::MHostArray;
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MColorArray& items);
