// Array of points.
#pragma once

#include <maya/MHostArray.h>
#include <maya/MPoint.h>

#include <iosfwd>

// Extends MHostArray with an append that builds the point from bare coordinates.
class MPointArray : public MHostArray<MPoint> {
public:
    using MHostArray<MPoint>::MHostArray;
    using MHostArray<MPoint>::append;
    // Would hide the base append it calls without the using above; append(1, 2) adds (1, 2, 0, 1).
    MStatus append(double x, double y, double z = 0.0, double w = 1.0) { return append(MPoint(x, y, z, w)); }
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MPointArray& points);
