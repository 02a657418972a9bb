// The matrix data function set.
#include <maya/MFnMatrixData.h>

#include <host/graph/DataObjects.h>
#include <host/graph/NodeRegistry.h>

#include "graph/AttachedData.h"
#include "graph/StatusReport.h"

#include <memory>

namespace {

using host::attached;
using host::report;

} // namespace

MFnMatrixData::MFnMatrixData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    report(status, result.statusCode());
}

// Builds a new data object and binds the set to it, so a following set() changes that object and
// not the one bound before.
MObject MFnMatrixData::create(const MMatrix& matrix, MStatus* status) {
    object_ = MObject(std::make_shared<host::MatrixDataObject>(matrix));
    report(status, MStatus::kSuccess);
    return object_;
}

const MMatrix& MFnMatrixData::matrix(MStatus* status) const {
    const auto data = attached<host::MatrixDataObject>(object_);
    report(status, data ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // Returns a reference, not a copy: it points into the data object, shows later set() calls and
    // must not outlive that object. Without data it refers to the shared identity matrix, so check
    // the status.
    return data ? data->matrix : MMatrix::identity;
}

MStatus MFnMatrixData::set(const MMatrix& matrix) {
    const auto data = attached<host::MatrixDataObject>(object_);
    if (!data) {
        return MStatus::kInvalidParameter;
    }
    data->matrix = matrix;
    return MStatus::kSuccess;
}
