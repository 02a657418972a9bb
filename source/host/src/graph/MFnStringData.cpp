// The string data function set.
#include <maya/MFnStringData.h>

#include <host/graph/DataObjects.h>
#include <host/graph/NodeRegistry.h>

#include "graph/AttachedData.h"
#include "graph/StatusReport.h"

#include <memory>

namespace {

using host::attached;
using host::report;

} // namespace

MFnStringData::MFnStringData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    report(status, result.statusCode());
}

// Replaces whatever object was held before. It has no failure path of its own, so the status is
// kSuccess.
MObject MFnStringData::create(const MString& text, MStatus* status) {
    object_ = MObject(std::make_shared<host::StringDataObject>(text));
    report(status, MStatus::kSuccess);
    return object_;
}

// An empty result is ambiguous: it can be the stored text or the sign that no string data is
// attached. The status tells them apart.
MString MFnStringData::string(MStatus* status) const {
    const auto data = attached<host::StringDataObject>(object_);
    report(status, data ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return data ? data->text : MString();
}

// Changes the attached data object in place, whereas create() makes a new one.
MStatus MFnStringData::set(const MString& text) {
    const auto data = attached<host::StringDataObject>(object_);
    if (!data) {
        return MStatus::kInvalidParameter;
    }
    data->text = text;
    return MStatus::kSuccess;
}
