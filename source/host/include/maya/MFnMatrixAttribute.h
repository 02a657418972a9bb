// Matrix attributes: a 4x4 transformation matrix, identity by default.
#pragma once

#include <maya/MFnAttribute.h>
#include <maya/MMatrix.h>

// Creates matrix attributes in float or double precision; their default goes in and out as an
// MMatrix either way.
class HOSTAPI_EXPORT MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat, kDouble };

    MFnMatrixAttribute() = default;
    explicit MFnMatrixAttribute(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kMatrixAttribute; }

    // To pass a status, spell out the precision too, since a pointer does not convert to Type.
    MObject create(const MString& fullName, const MString& briefName, Type precision = kDouble,
                   MStatus* status = nullptr);
    MStatus setDefault(const MMatrix& matrix);
    MStatus getDefault(MMatrix& matrix) const;
};
