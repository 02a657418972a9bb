// Message attributes: carry no value; their connections relate nodes to each other.
#pragma once

#include <maya/MFnAttribute.h>

class HOSTAPI_EXPORT MFnMessageAttribute : public MFnAttribute {
public:
    MFnMessageAttribute() = default;
    explicit MFnMessageAttribute(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kMessageAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MStatus* status = nullptr);
};
