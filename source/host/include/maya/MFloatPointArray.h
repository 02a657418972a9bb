// Array of single-precision points.
#pragma once

#include <maya/MFloatPoint.h>
#include <maya/MHostArray.h>

#include <iosfwd>

// Names the shared array template for MFloatPoint elements, inheriting its constructors and adding
// no members.
class MFloatPointArray : public MHostArray<MFloatPoint> {
public:
    using MHostArray<MFloatPoint>::MHostArray;
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MFloatPointArray& items);
