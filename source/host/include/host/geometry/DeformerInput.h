// The geometry a deformer (or a node of its chain) reads from one of its inputs.
#pragma once

#include <host/values/HostExport.h>

#include <host/geometry/MeshGeometry.h>
#include <host/graph/PlugPath.h>

#include <memory>

namespace host {

class Node;

// The mesh at `input` of `node`, in the object space of the mesh it comes from. Deformers work in object
// space: when the input is fed by a mesh's worldMesh (as files connect an Orig shape's .w to a deformer
// chain), the mesh's own points are taken rather than the world-placed ones the plug carries. Null when
// the input holds no mesh.
HOST_EXPORT std::shared_ptr<const MeshGeometry> deformerInputGeometry(Node& node, const PlugPath& input);

} // namespace host
