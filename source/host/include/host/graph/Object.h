// The host's side of an MObject: every node, attribute, data value and component derives from Object.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MFn.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <memory>

namespace host {

class MeshGeometry;

// Whether `type` is `base` or derives from it in the host's type tree (kJoint -> kTransform -> kDagNode
// -> kDependencyNode -> kNamedObject -> kBase, kMeshVertComponent -> kSingleIndexedComponent ->
// kComponent -> kBase, kMeshData -> kGeometryData -> kData -> kBase, ...).
HOST_EXPORT bool isTypeOf(MFn::Type type, MFn::Type base);
HOST_EXPORT const char* typeName(MFn::Type type);

class HOST_EXPORT Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    virtual MFn::Type apiType() const = 0;
    virtual bool hasFn(MFn::Type type) const { return isTypeOf(apiType(), type); }

    // Mesh geometry, for MFnMesh: mesh data objects and mesh nodes answer, everything else gives null
    // (and sets status to kInvalidParameter when given).
    virtual std::shared_ptr<const MeshGeometry> meshGeometry(MStatus* status = nullptr);
    // Replaces the geometry (MFnMesh edits); kInvalidParameter where the object holds no mesh.
    virtual MStatus setMeshGeometry(std::shared_ptr<const MeshGeometry> geometry);
};

} // namespace host
