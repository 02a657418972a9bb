/*
 * Looks up related Maya objects: the skin cluster upstream of a node, the visible shape below a
 * transform, and a compound attribute's child by name. findSkinCluster relies on
 * saferExtendToShape to get from a transform to its mesh before it walks the dependency graph.
 */
#include "core/utils.h"

#include "core/StatusException.h"

#include <maya/MFn.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>

namespace Utils {

// A null object and a skin cluster are answered at once; a transform is first replaced by its mesh
// shape. If several clusters lie upstream, the first one met depth first is returned.
MObject findSkinCluster(const MObject& object) {
    if (object.isNull()) {
        return MObject();
    }
    if (object.hasFn(MFn::kSkinClusterFilter)) {
        return object;
    }

    MObject start = object;
    if (object.hasFn(MFn::kTransform)) {
        MDagPath path;
        if (!MDagPath::getAPathTo(object, path)) {
            return MObject();
        }
        saferExtendToShape(path);
        if (!path.hasFn(MFn::kMesh)) {
            return MObject();
        }
        start = path.node();
    }

    MStatus status;
    MFnDependencyNode startNode(start, &status);
    CHECK_STATUS("dag node not found from dag path in findSkinCluster", status);

    // A mesh is walked from its geometry input, so that what it feeds downstream is never searched.
    const MPlug inMesh = startNode.findPlug("inMesh", false, &status);
    // status is still the result of findPlug: a node without an inMesh plug is walked from the
    // node itself.
    MItDependencyGraph walk =
        status ? MItDependencyGraph(inMesh, MFn::kSkinClusterFilter, MItDependencyGraph::kUpstream,
                                    MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel)
               : MItDependencyGraph(start, MFn::kSkinClusterFilter, MItDependencyGraph::kUpstream,
                                    MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel);
    walk.disablePruningOnFilter();
    for (; !walk.isDone(); walk.next()) {
        const MObject current = walk.currentItem();
        if (current.hasFn(MFn::kSkinClusterFilter)) {
            return current;
        }
    }
    return MObject();
}

// path changes only when a shape is found. A path that already ends at a shape is accepted as it
// is, even an intermediate one.
bool saferExtendToShape(MDagPath& path) {
    if (path.hasFn(MFn::kShape)) {
        return true;
    }
    unsigned int shapeCount = 0;
    if (!path.numberOfShapesDirectlyBelow(shapeCount)) {
        return false;
    }
    for (unsigned int i = 0; i < shapeCount; i++) {
        // Each attempt extends a fresh copy, so a rejected shape does not alter the path the next
        // attempt starts from.
        MDagPath shape = path;
        if (!shape.extendToShapeDirectlyBelow(i)) {
            continue;
        }
        if (!MFnDagNode(shape).isIntermediateObject()) {
            path = shape;
            return true;
        }
    }
    return false;
}

// Looks at direct children only, not inside nested compounds, and compares long attribute names.
// An object that is not a compound attribute gives false instead of an exception.
bool findChildAttr(const MObject& compound, const MString& name, MObject& child) {
    child = MObject();
    MStatus status;
    MFnCompoundAttribute compoundFn(compound, &status);
    if (!status) {
        return false;
    }
    const unsigned int childCount = compoundFn.numChildren();
    for (unsigned int i = 0; i < childCount; i++) {
        const MObject candidate = compoundFn.child(i);
        if (MFnAttribute(candidate).name() == name) {
            child = candidate;
            return true;
        }
    }
    return false;
}

} // namespace Utils
