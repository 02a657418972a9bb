// The walk shared by the mesh iterators (MItMeshVertex, MItMeshEdge, MItMeshPolygon): over all
// elements of a mesh, or over the elements of a component, in increasing order.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <memory>
#include <vector>

namespace host {

class MeshGeometry;

struct HOST_EXPORT ElementWalk {
    std::vector<int> elements; // a component's elements; unused for a whole-mesh walk
    bool wholeMesh = true;
    int count = 0;    // elements in the walk
    int position = 0; // how far the walk has come
    int current = 0;  // the mesh element the iterator is on

    void reset() {
        position = 0;
        current = count > 0 ? at(0) : 0;
    }
    bool isDone() const { return position >= count; }
    void next() {
        if (position < count && ++position < count) {
            current = at(position);
        }
    }
    int at(int p) const { return wholeMesh ? p : elements[static_cast<size_t>(p)]; }
    // Moves onto mesh element `index`; the walk continues with the elements after it.
    void jumpTo(int index);
};

// Where an iterator's world space is: the inclusive matrix of the DAG path it was made with.
struct HOST_EXPORT MeshPlacement {
    MDagPath path;
    bool hasPath = false;
    bool isData = false; // a mesh data value has no placement: its world space is object space
    MMatrix world;

    // The matrix from object space into `space`; world space fails for a node reached without a path.
    MStatus matrixFor(MSpace::Space space, MMatrix& matrix) const;
    // Starts from an object (no path) or from a path (a mesh shape's, or a transform's with one mesh
    // shape below), giving the mesh object.
    void fromObject(const MObject& mesh);
    MStatus fromPath(const MDagPath& meshPath, MObject& mesh, const char* caller);
};

inline MPoint placePoint(const MPoint& point, const MMatrix& matrix) {
    if (matrix == MMatrix::identity) {
        return point;
    }
    MPoint placed = point * matrix;
    return placed.cartesianize();
}

enum class MeshElement { Vertex, Edge, Face };

// Takes the geometry of `mesh` and sets `walk` over all its elements of the given kind, or over
// `component` when it is not null (it must be the matching kMeshVertComponent, kMeshEdgeComponent
// or kMeshPolygonComponent, with elements inside the mesh).
HOST_EXPORT MStatus startWalk(const MObject& mesh, const MObject& component, MeshElement kind,
                                 const char* caller, std::shared_ptr<const MeshGeometry>& geometry,
                                 ElementWalk& walk);

// What every mesh iterator keeps: the mesh and component it walks, the geometry as it was at the last
// reset, the walk and the placement for world space. `caller` names the iterator in messages.
class HOST_EXPORT MeshCursor {
public:
    MeshCursor(MeshElement kind, const char* caller) : kind_(kind), caller_(caller) {}

    MStatus reset(const MObject& polyObject, const MObject& component);
    MStatus reset(const MDagPath& polyObject, const MObject& component);
    // Starts again over the same mesh and component, taking the mesh's current geometry.
    MStatus reset();
    bool isDone(MStatus* status) const;
    void next() { walk.next(); }
    int count(MStatus* status) const;
    // Fails unless the walk is on an element of the geometry.
    MStatus checkCurrent() const;
    // checkCurrent, and the matrix from object space into `space`.
    MStatus checkCurrentIn(MSpace::Space space, MMatrix& matrix) const;

    MObject mesh;
    MObject component;
    std::shared_ptr<const MeshGeometry> geometry;
    ElementWalk walk;
    MeshPlacement placement;

private:
    MeshElement kind_;
    const char* caller_;
};

} // namespace host
