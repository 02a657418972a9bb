// Array of single-precision vectors.
#pragma once

#include <maya/MFloatVector.h>
#include <maya/MHostArray.h>

#include <iosfwd>

// Names the shared array template for MFloatVector elements, taking over its constructors and
// adding no members.
class MFloatVectorArray : public MHostArray<MFloatVector> {
public:
    using MHostArray<MFloatVector>::MHostArray;
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MFloatVectorArray& items);
