/*
 * Attaches to a mesh data object, either one passed in that must report the mesh data type or a
 * new one from create(). Both paths set object_, the only state kept here, and object() reports
 * kInvalidParameter while it is null.
 */
#include <maya/MFnMeshData.h>

#include <host/MeshGeometry.h>

#include "meshApi.h"

MFnMeshData::MFnMeshData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    host::setStatus(status, result);
}

MStatus MFnMeshData::setObject(const MObject& object) {
    if (!object.hasFn(MFn::kMeshData)) {
        // Lets go of any earlier object, so a failed attach leaves nothing to read.
        object_ = MObject();
        return host::failure(MStatus::kInvalidParameter, "MFnMeshData: the object is not mesh data");
    }
    object_ = object;
    return MStatus::kSuccess;
}

MObject MFnMeshData::object(MStatus* status) const {
    host::setStatus(status, object_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return object_;
}

MObject MFnMeshData::create(MStatus* status) {
    object_ = MObject(std::make_shared<host::MeshDataObject>());
    host::setStatus(status, MStatus::kSuccess);
    return object_;
}
