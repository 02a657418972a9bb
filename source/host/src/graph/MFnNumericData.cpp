// The numeric data function set: one to four numbers of one type, such as a double3.
#include <maya/MFnNumericData.h>

#include <host/graph/DataObjects.h>
#include <host/graph/NodeRegistry.h>

#include "graph/AttachedData.h"
#include "graph/StatusReport.h"

#include <memory>

namespace {

using host::attached;
using host::report;

} // namespace

// A count of zero marks kInvalid and kLast as unusable, and create() relies on that to refuse
// them. Any type not named here falls to the default and counts as one number, so a new tuple type
// must get its own case, or get() and set() will expect a single value for it.
unsigned int MFnNumericData::componentCount(Type type) {
    switch (type) {
    case kInvalid:
    case kLast:
        return 0;
    case k2Short:
    case k2Long:
    case k2Float:
    case k2Double:
        return 2;
    case k3Short:
    case k3Long:
    case k3Float:
    case k3Double:
        return 3;
    case k4Double:
        return 4;
    default:
        return 1;
    }
}

// Reduces a tuple type to the type of one element, so k3Double gives kDouble. Types without a case
// come back unchanged, including single numbers, kInvalid and kLast.
MFnNumericData::Type MFnNumericData::componentType(Type type) {
    switch (type) {
    case k2Short:
    case k3Short:
        return kShort;
    case k2Long:
    case k3Long:
        return kLong;
    case k2Float:
    case k3Float:
        return kFloat;
    case k2Double:
    case k3Double:
    case k4Double:
        return kDouble;
    default:
        return type;
    }
}

// The outcome of setObject() reaches the caller through status alone.
MFnNumericData::MFnNumericData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    report(status, result.statusCode());
}

// A refused type returns a null object and leaves object_ as it was, so the function set stays on
// whatever it held before the call.
MObject MFnNumericData::create(Type dataType, MStatus* status) {
    if (componentCount(dataType) == 0) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    object_ = MObject(std::make_shared<host::NumericDataObject>(dataType));
    report(status, MStatus::kSuccess);
    return object_;
}

// With no numeric data attached the result is kInvalid, and the status tells the caller why.
MFnNumericData::Type MFnNumericData::numericType(MStatus* status) const {
    const auto data = attached<host::NumericDataObject>(object_);
    report(status, data ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return data ? data->numericType : kInvalid;
}

// The count must equal the component count exactly: asking for 2 values of a k3Double fails rather
// than returning the first two. On failure the output array is not written. The element type is
// not checked, so integer data can be read as doubles.
MStatus MFnNumericData::get(double* values, unsigned int count) const {
    const auto data = attached<host::NumericDataObject>(object_);
    if (!data || componentCount(data->numericType) != count) {
        return MStatus::kInvalidParameter;
    }
    for (unsigned int i = 0; i < count; ++i) {
        values[i] = data->values[i];
    }
    return MStatus::kSuccess;
}

// Applies the same exact count rule as get(). The check comes before the first write, so a refused
// call leaves the stored values untouched.
MStatus MFnNumericData::set(const double* values, unsigned int count) {
    const auto data = attached<host::NumericDataObject>(object_);
    if (!data || componentCount(data->numericType) != count) {
        return MStatus::kInvalidParameter;
    }
    for (unsigned int i = 0; i < count; ++i) {
        data->values[i] = values[i];
    }
    return MStatus::kSuccess;
}

// Reads through get() into a double buffer, then casts. The cast drops the fraction toward zero,
// so 2.9 becomes 2 and -2.9 becomes -2.
MStatus MFnNumericData::getData(int& a, int& b) const {
    double v[2];
    const MStatus s = get(v, 2);
    // The buffer is uninitialised until get() succeeds, so the outputs are assigned inside this
    // check and keep their old values on failure.
    if (s) {
        a = static_cast<int>(v[0]);
        b = static_cast<int>(v[1]);
    }
    return s;
}

MStatus MFnNumericData::getData(int& a, int& b, int& c) const {
    double v[3];
    const MStatus s = get(v, 3);
    if (s) {
        a = static_cast<int>(v[0]);
        b = static_cast<int>(v[1]);
        c = static_cast<int>(v[2]);
    }
    return s;
}

// Narrowing to float rounds, so a double such as 0.1 loses precision here.
MStatus MFnNumericData::getData(float& a, float& b) const {
    double v[2];
    const MStatus s = get(v, 2);
    if (s) {
        a = static_cast<float>(v[0]);
        b = static_cast<float>(v[1]);
    }
    return s;
}

MStatus MFnNumericData::getData(float& a, float& b, float& c) const {
    double v[3];
    const MStatus s = get(v, 3);
    if (s) {
        a = static_cast<float>(v[0]);
        b = static_cast<float>(v[1]);
        c = static_cast<float>(v[2]);
    }
    return s;
}

// No cast is needed, but the local buffer still ensures that a and b change together or not at
// all.
MStatus MFnNumericData::getData(double& a, double& b) const {
    double v[2];
    const MStatus s = get(v, 2);
    if (s) {
        a = v[0];
        b = v[1];
    }
    return s;
}

MStatus MFnNumericData::getData(double& a, double& b, double& c) const {
    double v[3];
    const MStatus s = get(v, 3);
    if (s) {
        a = v[0];
        b = v[1];
        c = v[2];
    }
    return s;
}

// Of the types that componentCount() lists, k4Double alone has four components, so other data
// fails here.
MStatus MFnNumericData::getData(double& a, double& b, double& c, double& d) const {
    double v[4];
    const MStatus s = get(v, 4);
    if (s) {
        a = v[0];
        b = v[1];
        c = v[2];
        d = v[3];
    }
    return s;
}

// The overload fixes the count passed to set(), so this one succeeds just for two-component data,
// whatever its element type.
MStatus MFnNumericData::setData(int a, int b) {
    const double v[2] = {double(a), double(b)};
    return set(v, 2);
}

MStatus MFnNumericData::setData(int a, int b, int c) {
    const double v[3] = {double(a), double(b), double(c)};
    return set(v, 3);
}

// Widening float to double is exact, so these values reach set() unchanged.
MStatus MFnNumericData::setData(float a, float b) {
    const double v[2] = {a, b};
    return set(v, 2);
}

MStatus MFnNumericData::setData(float a, float b, float c) {
    const double v[3] = {a, b, c};
    return set(v, 3);
}

MStatus MFnNumericData::setData(double a, double b) {
    const double v[2] = {a, b};
    return set(v, 2);
}

MStatus MFnNumericData::setData(double a, double b, double c) {
    const double v[3] = {a, b, c};
    return set(v, 3);
}

MStatus MFnNumericData::setData(double a, double b, double c, double d) {
    const double v[4] = {a, b, c, d};
    return set(v, 4);
}
