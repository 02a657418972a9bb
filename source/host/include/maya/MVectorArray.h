// Array of vectors.
#pragma once

#include <maya/MHostArray.h>
#include <maya/MVector.h>

#include <iosfwd>

// Brings in the base array's constructors; without that line only default, copy and move
// construction remain.
class MVectorArray : public MHostArray<MVector> {
public:
    using MHostArray<MVector>::MHostArray;
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MVectorArray& items);
