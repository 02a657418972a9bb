// Enum attributes: a short integer with a name for each allowed value.
#pragma once

#include <maya/MFnAttribute.h>

class HOSTAPI_EXPORT MFnEnumAttribute : public MFnAttribute {
public:
    MFnEnumAttribute() = default;
    explicit MFnEnumAttribute(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kEnumAttribute; }

    MObject create(const MString& fullName, const MString& briefName, short defaultValue = 0,
                   MStatus* status = nullptr);
    // Fails when the name or the value is already a field.
    MStatus addField(const MString& fieldName, short value);
    MString fieldName(short value, MStatus* status = nullptr) const;
    short fieldIndex(const MString& fieldName, MStatus* status = nullptr) const;
    MStatus setDefault(short value);
    MStatus setDefault(const MString& fieldName);
    MStatus getMin(short& value) const;
    MStatus getMax(short& value) const;
};
