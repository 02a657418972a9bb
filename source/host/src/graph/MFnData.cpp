// The base data function set.
#include <maya/MFnData.h>

#include <host/graph/DataObjects.h>
#include <host/graph/NodeRegistry.h>

#include "graph/AttachedData.h"
#include "graph/StatusReport.h"


namespace {

using host::report;

} // namespace

// An object that does not support this set's type leaves it empty, and the status carries
// kInvalidParameter.
MFnData::MFnData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    report(status, result.statusCode());
}
