// Matrix data objects: the value of matrix attributes and of typed attributes of type kMatrix.
#pragma once

#include <maya/MFnData.h>
#include <maya/MMatrix.h>

class HOSTAPI_EXPORT MFnMatrixData : public MFnData {
public:
    MFnMatrixData() = default;
    explicit MFnMatrixData(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kMatrixData; }

    MObject create(const MMatrix& matrix, MStatus* status = nullptr);
    MObject create(MStatus* status = nullptr) { return create(MMatrix(), status); }
    // The identity when the set is not attached.
    const MMatrix& matrix(MStatus* status = nullptr) const;
    MStatus set(const MMatrix& matrix);
};
