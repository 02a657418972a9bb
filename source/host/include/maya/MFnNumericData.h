// Numeric data objects: a value of one of the numeric types (a single number or a tuple of two to
// four), as held by numeric attributes with several components (double3, float3, ...).
#pragma once

#include <maya/MFnData.h>

class HOSTAPI_EXPORT MFnNumericData : public MFnData {
public:
    enum Type {
        kInvalid,
        kBoolean,
        kByte,
        kChar,
        kShort,
        k2Short,
        k3Short,
        kLong,
        kInt = kLong,
        k2Long,
        k2Int = k2Long,
        k3Long,
        k3Int = k3Long,
        kInt64,
        kFloat,
        k2Float,
        k3Float,
        kDouble,
        k2Double,
        k3Double,
        k4Double,
        kAddr,
        kLast
    };

    // How many numbers a value of this type holds (0 for kInvalid/kLast).
    static unsigned int componentCount(Type type);
    // The single-number type of each component of a tuple type (k3Double -> kDouble).
    static Type componentType(Type type);

    MFnNumericData() = default;
    explicit MFnNumericData(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kNumericData; }

    // Creates a numeric data object of the given type, all components 0, and attaches to it.
    MObject create(Type dataType, MStatus* status = nullptr);
    Type numericType(MStatus* status = nullptr) const;

    MStatus getData(int& a, int& b) const;
    MStatus getData(int& a, int& b, int& c) const;
    MStatus getData(float& a, float& b) const;
    MStatus getData(float& a, float& b, float& c) const;
    MStatus getData(double& a, double& b) const;
    MStatus getData(double& a, double& b, double& c) const;
    MStatus getData(double& a, double& b, double& c, double& d) const;
    MStatus setData(int a, int b);
    MStatus setData(int a, int b, int c);
    MStatus setData(float a, float b);
    MStatus setData(float a, float b, float c);
    MStatus setData(double a, double b);
    MStatus setData(double a, double b, double c);
    MStatus setData(double a, double b, double c, double d);

    MStatus getData3Double(double& a, double& b, double& c) const { return getData(a, b, c); }
    MStatus setData3Double(double a, double b, double c) { return setData(a, b, c); }
    MStatus getData3Float(float& a, float& b, float& c) const { return getData(a, b, c); }
    MStatus setData3Float(float a, float b, float c) { return setData(a, b, c); }

private:
    MStatus get(double* values, unsigned int count) const;
    MStatus set(const double* values, unsigned int count);
};
