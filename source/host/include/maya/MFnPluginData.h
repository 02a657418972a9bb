// Plug-in data objects: a value of a data type registered by a plug-in (an MPxData subclass).
#pragma once

#include <maya/MFnData.h>
#include <maya/MTypeId.h>

class MPxData;

class HOSTAPI_EXPORT MFnPluginData : public MFnData {
public:
    MFnPluginData() = default;
    explicit MFnPluginData(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kPluginData; }

    // Creates a new value of the registered data type `id` through its creator and attaches to it;
    // an unknown id gives a null object and kInvalidParameter.
    MObject create(const MTypeId& id, MStatus* status = nullptr);
    MPxData* data(MStatus* status = nullptr);
    const MPxData* constData(MStatus* status = nullptr) const;
    MTypeId typeId(MStatus* status = nullptr) const;
};
