// Base function set of data objects (the values that typed attributes hold), with the data type enum
// that typed attributes are declared with.
#pragma once

#include <maya/MFnBase.h>

class HOSTAPI_EXPORT MFnData : public MFnBase {
public:
    enum Type {
        kInvalid,
        kNumeric,
        kPlugin,
        kPluginGeometry,
        kString,
        kMatrix,
        kStringArray,
        kDoubleArray,
        kFloatArray,
        kIntArray,
        kPointArray,
        kVectorArray,
        kMatrixArray,
        kComponentList,
        kMesh,
        kLattice,
        kNurbsCurve,
        kNurbsSurface,
        kSphere,
        kDynArrayAttrs,
        kDynSweptGeometry,
        kSubdSurface,
        kNObject,
        kNId,
        kAny,
        kLast
    };

    MFnData() = default;
    explicit MFnData(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kData; }
};
