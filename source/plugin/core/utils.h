// Finding the skin cluster and shapes that belong to an arbitrary host object.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MString.h>

namespace Utils {

// The skin cluster deforming `object` (a skin cluster, a mesh shape, its transform, or a node
// downstream of the cluster), or a null object. Throws StatusException
// "dag node not found from dag path in findSkinCluster" when a node cannot be attached.
MObject findSkinCluster(const MObject& object);

// Like MDagPath::extendToShape, but a transform with several shapes (for example one that also holds
// an intermediate shape) is accepted: its first non-intermediate shape is taken.
bool saferExtendToShape(MDagPath& path);

// The child of a compound attribute with the given name; false (and a null child) when there is none.
bool findChildAttr(const MObject& compound, const MString& name, MObject& child);

} // namespace Utils
