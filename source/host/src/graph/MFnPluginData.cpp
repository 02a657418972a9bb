// The plug-in data function set: data objects of a plug-in's own data types.
#include <maya/MFnPluginData.h>
#include <maya/MPxData.h>

#include <host/graph/DataObjects.h>
#include <host/graph/NodeRegistry.h>

#include "graph/AttachedData.h"
#include "graph/StatusReport.h"

#include <memory>
#include <utility>

namespace {

using host::attached;
using host::report;

} // namespace

// The status is that of setObject(), passed on unchanged.
MFnPluginData::MFnPluginData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    report(status, result.statusCode());
}

// The held object is cleared first, so a failed create() leaves the function set empty instead of
// on its earlier data. An unregistered id or a type with no creator gives kInvalidParameter, while
// a creator that returns null gives kFailure.
MObject MFnPluginData::create(const MTypeId& id, MStatus* status) {
    object_ = MObject();
    const host::DataType* dataType = host::NodeRegistry::instance().findDataType(id);
    if (dataType == nullptr || dataType->creator == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // The unique_ptr takes ownership at once and then hands it to the data object. The cast is
    // unchecked, so the creator must return a pointer that really is an MPxData.
    std::unique_ptr<MPxData> value(static_cast<MPxData*>(dataType->creator()));
    if (value == nullptr) {
        report(status, MStatus::kFailure);
        return MObject();
    }
    object_ = MObject(std::make_shared<host::PluginDataObject>(std::move(value)));
    report(status, MStatus::kSuccess);
    return object_;
}

// The returned pointer stays owned by the data object, so callers must not delete it.
MPxData* MFnPluginData::data(MStatus* status) {
    const auto data = attached<host::PluginDataObject>(object_);
    report(status, data ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return data ? data->data.get() : nullptr;
}

const MPxData* MFnPluginData::constData(MStatus* status) const {
    const auto data = attached<host::PluginDataObject>(object_);
    report(status, data ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return data ? data->data.get() : nullptr;
}

// The id is asked of the value itself. The status comes from constData(), and a default MTypeId is
// returned when there is no value.
MTypeId MFnPluginData::typeId(MStatus* status) const {
    const MPxData* value = constData(status);
    return value != nullptr ? value->typeId() : MTypeId();
}
