/*
 * Binds a mesh-data function set to an existing object, or to a new one that starts with the empty
 * mesh.
 */
#include <maya/MFnMeshData.h>

#include <host/geometry/MeshGeometry.h>

#include "meshApi.h"

MFnMeshData::MFnMeshData(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    host::setStatus(status, result);
}

MObject MFnMeshData::create(MStatus* status) {
    object_ = MObject(std::make_shared<host::MeshDataObject>());
    host::setStatus(status, MStatus::kSuccess);
    return object_;
}
