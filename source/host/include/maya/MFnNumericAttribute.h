// Numeric attributes: a number of one of the numeric types, or a tuple of two or three numeric
// children (double3 points, float3 colours, ...).
#pragma once

#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

class HOSTAPI_EXPORT MFnNumericAttribute : public MFnAttribute {
public:
    MFnNumericAttribute() = default;
    explicit MFnNumericAttribute(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kNumericAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MFnNumericData::Type dataType,
                   double defaultValue = 0.0, MStatus* status = nullptr);
    // A tuple of two or three numeric attributes (which become its children).
    MObject create(const MString& fullName, const MString& briefName, const MObject& child1,
                   const MObject& child2, const MObject& child3 = MObject::kNullObj,
                   MStatus* status = nullptr);
    // A double3 with children fullName + "X", "Y", "Z" (brief names likewise).
    MObject createPoint(const MString& fullName, const MString& briefName, MStatus* status = nullptr);
    // A float3 with children fullName + "R", "G", "B".
    MObject createColor(const MString& fullName, const MString& briefName, MStatus* status = nullptr);

    MFnNumericData::Type unitType(MStatus* status = nullptr) const;

    MStatus setDefault(bool value);
    MStatus setDefault(int value);
    MStatus setDefault(float value);
    MStatus setDefault(double value);
    MStatus setDefault(double x, double y);
    MStatus setDefault(double x, double y, double z);
    MStatus setDefault(float x, float y, float z);
    MStatus getDefault(double& value) const;
    MStatus getDefault(double& x, double& y, double& z) const;

    // Limits that values set on the attribute are clamped to.
    MStatus setMin(double value);
    MStatus setMax(double value);
    bool hasMin(MStatus* status = nullptr) const;
    bool hasMax(MStatus* status = nullptr) const;
    MStatus getMin(double& value) const;
    MStatus getMax(double& value) const;

private:
    MStatus setDefaults(const double* values, unsigned int count);
};
