// Iterator over the edges of a mesh, or over the edges of an edge component, in increasing order.
// It works on the mesh as it was when the iterator was made (or last reset). World space needs the
// DAG path form (a mesh data value's world space is its object space).
#pragma once

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <memory>

namespace host {
class MeshCursor;
}

class HOSTAPI_EXPORT MItMeshEdge {
public:
    ~MItMeshEdge();
    MItMeshEdge(const MItMeshEdge&) = delete;
    MItMeshEdge& operator=(const MItMeshEdge&) = delete;

    explicit MItMeshEdge(const MObject& polyObject, MStatus* status = nullptr);
    // The edges of `component` (a kMeshEdgeComponent of this mesh); a null component means all.
    MItMeshEdge(const MObject& polyObject, const MObject& component, MStatus* status = nullptr);

    // The mesh at the end of a DAG path (a mesh shape's, or a transform's with one mesh shape below);
    // world space is then the path's inclusive matrix.
    explicit MItMeshEdge(const MDagPath& polyObject, const MObject& component = MObject::kNullObj,
                         MStatus* status = nullptr);

    bool isDone(MStatus* status = nullptr) const;
    MStatus next();
    MStatus reset();
    MStatus reset(const MObject& polyObject, const MObject& component = MObject::kNullObj);
    MStatus reset(const MDagPath& polyObject, const MObject& component = MObject::kNullObj);
    int count(MStatus* status = nullptr) const;
    // The edge's index in the mesh.
    int index(MStatus* status = nullptr) const;
    // The vertex at end 0 or 1 of the edge.
    int index(int which, MStatus* status = nullptr) const;
    int vertexId(int which, MStatus* status = nullptr) const { return index(which, status); }
    MStatus setIndex(int index, int& prevIndex);

    MPoint point(int which, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MPoint center(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MStatus getLength(double& length, MSpace::Space space = MSpace::kObject) const;
    MStatus getConnectedFaces(MIntArray& faceList) const;
    MStatus numConnectedFaces(int& faceCount) const;
    // The other edges that share a vertex with this one.
    MStatus getConnectedEdges(MIntArray& edgeList) const;
    bool onBoundary(MStatus* status = nullptr) const;

private:
    MStatus checkCurrent() const;

    // The walk over the mesh, kept by the host.
    std::unique_ptr<host::MeshCursor> cursor_;
};
