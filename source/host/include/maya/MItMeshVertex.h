// Iterator over the vertices of a mesh, or over the vertices of a vertex component, in increasing
// order. It works on the mesh as it was when the iterator was made (or last reset). World space
// needs the DAG path form (a mesh data value's world space is its object space).
#pragma once

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>

namespace host {
class MeshCursor;
}

class HOSTAPI_EXPORT MItMeshVertex {
public:
    ~MItMeshVertex();
    MItMeshVertex(const MItMeshVertex&) = delete;
    MItMeshVertex& operator=(const MItMeshVertex&) = delete;

    explicit MItMeshVertex(const MObject& polyObject, MStatus* status = nullptr);
    // The vertices of `component` (a kMeshVertComponent of this mesh); a null component means all.
    // This form, naming the mesh by its object rather than its DAG path, is this host's addition;
    // a mesh node reached this way has no world space.
    MItMeshVertex(const MObject& polyObject, const MObject& component, MStatus* status = nullptr);

    // The mesh at the end of a DAG path (a mesh shape's, or a transform's with one mesh shape below);
    // world space is then the path's inclusive matrix.
    explicit MItMeshVertex(const MDagPath& polyObject, const MObject& component = MObject::kNullObj,
                           MStatus* status = nullptr);

    bool isDone(MStatus* status = nullptr) const;
    MStatus next();
    MStatus reset();
    MStatus reset(const MObject& polyObject, const MObject& component = MObject::kNullObj);
    MStatus reset(const MDagPath& polyObject, const MObject& component = MObject::kNullObj);
    // Vertices in the iteration.
    int count(MStatus* status = nullptr) const;
    int index(MStatus* status = nullptr) const;
    // Moves to vertex `index` of the mesh; prevIndex receives the vertex it was on.
    MStatus setIndex(int index, int& prevIndex);

    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject) const;
    // The other ends of the vertex's edges, in edge order.
    MStatus getConnectedVertices(MIntArray& vertexList) const;
    MStatus getConnectedFaces(MIntArray& faceList) const;
    MStatus getConnectedEdges(MIntArray& edgeList) const;
    MStatus numConnectedFaces(int& faceCount) const;
    MStatus numConnectedEdges(int& edgeCount) const;
    bool onBoundary(MStatus* status = nullptr) const;

private:
    MStatus checkCurrent() const;

    // The walk over the mesh, kept by the host.
    std::unique_ptr<host::MeshCursor> cursor_;
};
